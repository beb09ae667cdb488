// Renders the start-up and login screens to PNG files, offscreen, against an in-process devserver.
//   screenshots_startup [--out DIR] [--only NAME]
#include "app/login/login_errors.h"
#include "app/login/login_page.h"
#include "app/login/login_page_state.h"
#include "app/main.h"
#include "app/plattera_app.h"
#include "app/screens/startup/maintenance_screen.h"
#include "app/screens/startup/startup_error.h"
#include "app/screens/startup/startup_splash.h"
#include "app/screens/startup/update_screen.h"
#include "app/services/preferences_store.h"
#include "devserver/dev_server.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

using app::AuthStep;
using app::LoginPage;

// One picture to take. build returns a new widget that the caller must delete, and settleMs is how
// long events run after it is shown. An entry that leaves settleMs out gets 500.
struct Shot {
    QString name;
    QSize size;
    std::function<QWidget *()> build;
    int settleMs = 500;
};

// Keeps the event loop turning instead of sleeping, because layout, painting, timers and network
// replies all need it. Time is checked between passes of at most about 20 ms, so a 500 ms wait
// ends near 520 ms at the latest unless a single handler runs long.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A login page at `step`, prepared by `prepare` once it is shown.
std::function<QWidget *()> loginAt(AuthStep step, std::function<void(app::LoginPageState &)> prepare = {})
{
    // Captures by value, because the lambda runs long after loginAt has returned. prepare runs
    // before main resizes and shows the page. It is tested first because calling an empty
    // std::function throws.
    return [step, prepare] {
        auto *page = new LoginPage(step);
        if (prepare)
            prepare(*page->state());
        return page;
    };
}

// Only describes the screens. No widget exists until main calls an entry's build, so shots left
// out by --only cost nothing.
QList<Shot> shots()
{
    const QSize window(1280, 720);
    return {
        {QStringLiteral("splash"), window, [] { return new app::StartupSplash; }},
        {QStringLiteral("start"), window,
         [] {
             // start() is called before the widget is shown, and the longer 1500 ms wait gives the
             // work it sets off time to reach the screen.
             auto *root = new app::PlatteraApp;
             root->start();
             return root;
         },
         1500},
        {QStringLiteral("login"), window, loginAt(AuthStep::login)},
        {QStringLiteral("login-error"), window,
         loginAt(AuthStep::login,
                 [](app::LoginPageState &s) {
                     // Goes through the page's own submit instead of planting a message, so both
                     // fields must be filled first. The outcome arrives while events run, hence
                     // 1200 ms and not the default 500.
                     s._emailController.setText(QStringLiteral("owner@plattera.test"));
                     s._passwordController.setText(QStringLiteral("wrong-password"));
                     s.start(&app::LoginPageState::_submit);
                 }),
         1200},
        {QStringLiteral("login-small-window"), QSize(480, 800), loginAt(AuthStep::login)},
        {QStringLiteral("register"), window,
         loginAt(AuthStep::register_,
                 [](app::LoginPageState &s) { s._emailController.setText(QStringLiteral("owner@plattera.test")); })},
        {QStringLiteral("register-already-registered"), window,
         loginAt(AuthStep::register_,
                 [](app::LoginPageState &s) {
                     // The message is put up directly, with no submit, so the default wait is
                     // enough.
                     s._emailController.setText(QStringLiteral("owner@plattera.test"));
                     s._showMessage(app::kAlreadyRegisteredText, true);
                 })},
        {QStringLiteral("recovery"), window, loginAt(AuthStep::recovery)},
        {QStringLiteral("check-email-signup"), window,
         loginAt(AuthStep::checkEmail,
                 [](app::LoginPageState &s) {
                     s._emailController.setText(QStringLiteral("new.shop.owner@plattera.test"));
                     s._showMessage(QStringLiteral("ระบบได้ส่งรหัสยืนยัน 6 หลักไปที่อีเมลของคุณแล้ว"));
                 })},
        {QStringLiteral("check-email-recovery"), window,
         loginAt(AuthStep::checkEmail,
                 [](app::LoginPageState &s) {
                     // The page opens straight at this step, so the kind of code that earlier
                     // steps would have chosen is set by hand.
                     s._otpType = QStringLiteral("recovery");
                     s._emailController.setText(QStringLiteral("owner@plattera.test"));
                     s._otpController.setText(QStringLiteral("123456"));
                     s._showMessage(QStringLiteral("ระบบได้ส่งรหัส OTP 6 หลักสำหรับตั้งรหัสใหม่ไปที่อีเมลแล้ว"));
                     // Comes last, after the fields have been written directly, so that the page
                     // is refreshed with all of them.
                     s.changed();
                 })},
        {QStringLiteral("reset-password"), window, loginAt(AuthStep::resetPassword)},
        {QStringLiteral("owner-and-shop"), QSize(1280, 900),
         loginAt(AuthStep::profile,
                 [](app::LoginPageState &s) {
                     s._ownerNameController.setText(QStringLiteral("สมศรี มีร้าน"));
                     s._ownerPhoneController.setText(QStringLiteral("089-111-2222"));
                 })},
        {QStringLiteral("maintenance"), window, [] { return new app::MaintenanceScreen(QString()); }},
        {QStringLiteral("update-optional"), window,
         [] {
             // The optional form gets a callback that does nothing, while the forced one below
             // gets an empty function.
             return new app::UpdateScreen(false, QStringLiteral("2.1.0"), QStringLiteral("https://plattera.test"),
                                          [] {});
         }},
        {QStringLiteral("update-forced"), window,
         [] {
             return new app::UpdateScreen(true, QStringLiteral("3.0.0"), QStringLiteral("https://plattera.test"), {});
         }},
        {QStringLiteral("startup-error"), window,
         [] { return new app::StartupError(QStringLiteral("keychain_error: the secure store could not be read")); }},
    };
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is being
    // constructed. Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"),
                      QStringLiteral("screenshots/startup")});
    parser.addOption(
        {QStringLiteral("only"), QStringLiteral("Only the screens whose name contains this."), QStringLiteral("name")});
    // Handles --help and unknown options by ending the process, so neither gets as far as starting
    // the server.
    parser.process(application);

    devserver::DevServer server;
    // The base URL is read only after listen(), and it goes into the environment before any screen
    // is built.
    server.listen(0);
    qputenv("PLATTERA_API_BASE_URL", server.baseUrl().toString().toUtf8());
    // A first start: preferences of our own, nothing stored.
    QTemporaryDir data;
    // Set before the first widget is built. The same file serves the whole run, so whatever one
    // shot stores is still there for the next. The folder is removed when main ends.
    app::PreferencesStore::instance().setFilePath(data.filePath(QStringLiteral("preferences.json")));

    const QDir out(parser.value(QStringLiteral("out")));
    QDir().mkpath(out.path());
    app::PlatteraApp::applyTheme(app::assetsDirectory());
    int written = 0;
    for (const Shot &shot : shots()) {
        // A case-sensitive substring match: "--only login" takes login, login-error and
        // login-small-window, and "--only start" takes start and startup-error.
        if (parser.isSet(QStringLiteral("only")) && !shot.name.contains(parser.value(QStringLiteral("only"))))
            continue;
        // Owns the widget for one pass of the loop, so each screen is destroyed before the next is
        // built and the last one goes before the server and the application.
        std::unique_ptr<QWidget> widget(shot.build());
        widget->resize(shot.size);
        widget->show();
        // The wait follows show(), so the grab below catches the screen after its events have run.
        settle(shot.settleMs);
        const QString file = out.filePath(shot.name + QStringLiteral(".png"));
        widget->grab().save(file);
        QTextStream(stdout) << file << Qt::endl;
        ++written;
    }
    // Fails when --only matched no name, so a mistyped filter does not pass for a successful run.
    return written > 0 ? 0 : 1;
}
