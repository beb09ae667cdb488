// Renders what a user sees to PNG files, offscreen, against the demo back end.
//   screenshots [--out DIR] [--only NAME]
#include "app/main.h"
#include "app/plattera_app.h"
#include "app/navigation/navigator.h"
#include "devserver/dev_server.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <functional>

namespace {

// Starts a demo server inside this process, then photographs a list of top-level widgets one after
// another. Each entry from shots() says how to build its widget, how large to make it and how long
// to wait. main points the app at the server before building anything, shows each widget, lets
// settle run the event loop, and saves what grab returns. Only one of these widgets exists at a
// time.
struct Shot {
    QString name;
    QSize size;
    std::function<QWidget *()> build; // a top-level widget to grab
    int settleMs = 400;
};

// Events are processed while waiting, because a plain sleep would hold up the timers, painting and
// network replies the picture depends on. Each pass handles events for up to 20 ms.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The caller owns the returned widget; main puts it in a unique_ptr.
QWidget *appAt(const QString &route)
{
    auto *root = new app::PlatteraApp;
    root->navigator()->pushNamed(route);
    return root;
}

QList<Shot> shots()
{
    return {
        {QStringLiteral("start"), {1280, 720}, [] { return appAt(QStringLiteral("/")); }},
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"),
                      QStringLiteral("screenshots")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Only the screens whose name contains this."),
                      QStringLiteral("name")});
    parser.process(application);

    devserver::DevServer server;
    server.listen(0);
    // Set after listen, when the server's address is known, and before the first app widget is
    // built.
    qputenv("PLATTERA_API_BASE_URL", server.baseUrl().toString().toUtf8());

    const QDir out(parser.value(QStringLiteral("out")));
    QDir().mkpath(out.path());
    app::PlatteraApp::loadFonts(app::assetsDirectory());
    int written = 0;
    for (const Shot &shot : shots()) {
        // The filter is a case-sensitive substring match, so "--only star" selects "start".
        if (parser.isSet(QStringLiteral("only")) && !shot.name.contains(parser.value(QStringLiteral("only"))))
            continue;
        // The widget is destroyed at the end of each pass, before the next is built and while the
        // server still exists.
        std::unique_ptr<QWidget> widget(shot.build());
        widget->resize(shot.size);
        widget->show();
        settle(shot.settleMs);
        const QString file = out.filePath(shot.name + QStringLiteral(".png"));
        widget->grab().save(file);
        QTextStream(stdout) << file << Qt::endl;
        ++written;
    }
    // A filter that matches no name leaves the count at 0, which gives exit code 1.
    return written > 0 ? 0 : 1;
}
