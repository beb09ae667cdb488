/*
 * Runs the registered screens one after another and saves a PNG of each. Registrars add their
 * groups before main() starts; main() then starts a local back end, exports its address and asks
 * for the complete, sorted list. For each chosen shot it switches to a new preferences file,
 * builds and shows the widget, lets events run, applies the optional after step and grabs the
 * result. The back end, the theme and other process-wide settings are shared by the whole run, so
 * the order of shots matters.
 */
#include "tools/screenshots/shots.h"

#include "app/core/preferences_store.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/main.h"
#include "app/plattera_app.h"
#include "app/session/api_service.h"
#include "devserver/dev_server.h"
#include "tests/data/signed_in_session.h"

#include <QApplication>
#include <QScreen>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace shots {

namespace {
// Keeps the function instead of its shots, because registration happens before there is a
// QApplication.
struct Group {
    std::string file;
    std::function<QList<Shot>()> shots;
};

// A local static is created on first use, so registrars in other files can add to it whatever
// order their globals are initialised in.
std::vector<Group> &groups()
{
    static std::vector<Group> all;
    return all;
}
} // namespace

ShotRegistrar::ShotRegistrar(std::function<QList<Shot>()> group, std::source_location where)
{
    // The default argument is evaluated at the registrar's definition, so this is the shot file's
    // name and not this one's.
    groups().push_back({where.file_name(), std::move(group)});
}

QList<Shot> ShotRegistrar::all()
{
    std::vector<Group> ordered = groups();
    // A stable sort keeps groups of the same file in the order they registered, which std::sort
    // would not promise.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Group &a, const Group &b) { return a.file < b.file; });
    QList<Shot> shots;
    for (const Group &group : ordered)
        shots += group.shots();
    return shots;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents() returns as soon as nothing is pending, so the loop keeps polling until the
    // time is up. A slow event can make the wait longer than asked.
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget *appAt(const QString &route)
{
    auto *root = new app::PlatteraApp;
    root->navigator()->pushNamed(route);
    return root;
}

QWidget *appWith(const std::function<QWidget *()> &page)
{
    auto *root = new app::PlatteraApp;
    // page() is called after the root is constructed, so the page can rely on what the root sets
    // up.
    root->navigator()->push(page());
    return root;
}

void signInDemoOwner(const QString &brandId)
{
    // Needs the back end's address in the environment, which main() sets before it builds the
    // first shot.
    run(testing::signInDemoOwner(QUrl(app::ApiService::baseUrl()), brandId));
}

QWidget *signedInAppWith(const std::function<QWidget *()> &page)
{
    signInDemoOwner();
    return appWith(page);
}

void tap(QWidget *widget)
{
    // The events go directly to this widget without a hit test, so a child lying at that point
    // does not receive them. After the release no button is held, hence NoButton there.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace shots

int main(int argc, char **argv)
{
    // Offscreen unless a platform is named: QT_QPA_PLATFORM=xcb on an X display takes each picture from the
    // X server's own pixels instead of the widgets' drawing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set by now.
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"),
                      QStringLiteral("screenshots")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Only the screens whose name contains this."),
                      QStringLiteral("name")});
    parser.process(application);

    devserver::DevServer server;
    // Port 0 lets the system pick a free port, so the address is known only after listening.
    server.listen(0);
    qputenv("PLATTERA_API_BASE_URL", server.baseUrl().toString().toUtf8());

    // Each shot is a first start: preferences of its own, nothing stored, the user's own left alone.
    QTemporaryDir data;

    const QDir out(parser.value(QStringLiteral("out")));
    app::PlatteraApp::applyTheme(app::assetsDirectory());
    int written = 0;
    const QList<shots::Shot> all = shots::ShotRegistrar::all();
    for (int i = 0; i < all.size(); ++i) {
        const shots::Shot &shot = all.at(i);
        // A case-sensitive match on part of the name: "tax_invoice" selects both buyer forms and
        // the preview.
        if (parser.isSet(QStringLiteral("only")) && !shot.name.contains(parser.value(QStringLiteral("only"))))
            continue;
        // Must precede build(), since build functions write cached settings into this file. The
        // index counts skipped shots too, which keeps the names distinct.
        app::PreferencesStore::instance().setFilePath(data.filePath(QStringLiteral("preferences-%1.json").arg(i)));
        const QDir folder(shot.folder.isEmpty() ? out.path() : out.filePath(shot.folder));
        QDir().mkpath(folder.path());
        // Owns the root for one round of the loop, so it is destroyed before the next shot is
        // built.
        std::unique_ptr<QWidget> widget(shot.build());
        widget->resize(shot.size);
        widget->show();
        shots::settle(shot.settleMs);
        if (shot.after) {
            shot.after(widget.get());
            shots::settle(shot.settleMs);
        }
        const QString file = folder.filePath(shot.name + QStringLiteral(".png"));
        const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
        (onX ? widget->screen()->grabWindow(widget->winId()) : widget->grab()).save(file);
        QTextStream(stdout) << file << Qt::endl;
        ++written;
        // Keeps a toast raised by this shot out of the next picture.
        app::AppToast::hide();
    }
    // A name that matches no shot gives exit code 1, so a calling script can notice it.
    return written > 0 ? 0 : 1;
}
