// A stand-in app module for the host tests: it reports what the host gave it, then closes the window.
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>

namespace {

bool urlLauncherLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("liburl_launcher_plugin");
}

// Asked for by a test: is a plug-in's library loaded before its channel's first call, and does the
// first call reach it?
QCoro::Task<> probePlugin(QString out, QWidget *window)
{
    QFile file(out + QStringLiteral(".plugin"));
    QString report = QStringLiteral("before=%1\n").arg(urlLauncherLoaded());
    const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kUrlLauncher));
    Json arguments = Json::object();
    arguments["url"] = "https://example.com";
    try {
        const Json answer = co_await channel.invokeMethod(QStringLiteral("canLaunch"), arguments);
        report += QStringLiteral("answer=%1\n").arg(QString::fromStdString(answer.dump()));
    } catch (const std::exception &error) {
        report += QStringLiteral("error=%1\n").arg(QString::fromUtf8(error.what()));
    }
    report += QStringLiteral("after=%1\n").arg(urlLauncherLoaded());
    if (file.open(QIODevice::WriteOnly))
        file.write(report.toUtf8());
    window->close();
}

void appendTo(const QString &path, const char *line)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line);
}

// Writes "close" when the window is asked to close, before the host acts on it.
class CloseWitness : public QObject {
public:
    CloseWitness(QString path, QObject *parent) : QObject(parent), _path(std::move(path)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            appendTo(_path, "close\n");
        return QObject::eventFilter(watched, event);
    }

private:
    QString _path;
};

} // namespace

extern "C" Q_DECL_EXPORT void plattera_app_main(engine::Engine &engine)
{
    const QString out = qEnvironmentVariable("PLATTERA_PROBE_OUT");
    engine::EngineView *view = engine.view();
    view->requestFrameCallback([view, out] {
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QWidget *window = view->window();
        // How the process ended: "close" from the window's close, "teardown" as the engine releases the app.
        const QString ended = out + QStringLiteral(".ended");
        window->installEventFilter(new CloseWitness(ended, view));
        QObject::connect(view, &QObject::destroyed, [ended] { appendTo(ended, "teardown\n"); });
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
        if (qEnvironmentVariableIsSet("PLATTERA_PROBE_PLUGIN")) {
            probePlugin(out, window);
            return;
        }
        const int holdMs = qEnvironmentVariableIntValue("PLATTERA_PROBE_HOLD_MS");
        QTimer::singleShot(holdMs, window, &QWidget::close);
    });
    QFile args(out + QStringLiteral(".args"));
    if (args.open(QIODevice::WriteOnly))
        for (const std::string &argument : engine.project().entrypointArguments())
            args.write(QByteArray::fromStdString(argument) + '\n');
    view->setRootWidget(new QLabel(QStringLiteral("probe")));
}
