// A stand-in app module for the host tests: it reports what the host gave it, then closes the window.
#include "engine/engine.h"

#include <QFile>
#include <QLabel>
#include <QTimer>

extern "C" Q_DECL_EXPORT void plattera_app_main(engine::Engine &engine)
{
    const QString out = qEnvironmentVariable("PLATTERA_PROBE_OUT");
    engine::EngineView *view = engine.view();
    view->requestFrameCallback([view, out] {
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QWidget *window = view->window();
        file.write(QStringLiteral("visible=%1\ntitle=%2\ngeometry=%3,%4 %5x%6\nview=%7x%8\n")
                       .arg(window->isVisible())
                       .arg(window->windowTitle())
                       .arg(window->x())
                       .arg(window->y())
                       .arg(window->width())
                       .arg(window->height())
                       .arg(view->width())
                       .arg(view->height())
                       .toUtf8());
        file.close();
        // A test that inspects the real window asks the probe to keep it open a moment.
        const int holdMs = qEnvironmentVariableIntValue("PLATTERA_PROBE_HOLD_MS");
        QTimer::singleShot(holdMs, window, &QWidget::close);
    });
    QFile args(out + QStringLiteral(".args"));
    if (args.open(QIODevice::WriteOnly))
        for (const std::string &argument : engine.project().entrypointArguments())
            args.write(QByteArray::fromStdString(argument) + '\n');
    view->setRootWidget(new QLabel(QStringLiteral("probe")));
}
