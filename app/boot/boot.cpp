/*
 * Shows the splash first and starts the rest of the application from a callback that runs once the
 * first frame is out. boot() registers the splash fonts, installs the splash as the root widget
 * and queues the load; startApplication() then looks up the entry symbol in the library beside the
 * module and calls it with the same engine. A failed load ends the event loop with exit code 1.
 */
#include "app/boot/boot.h"

#include "app/shell/startup/startup_splash.h"
#include "engine/application_fonts.h"
#include "engine/engine.h"
#include "engine/engine_project.h"
#include "engine/engine_view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace app {

namespace {

// The faces the splash draws with; the others are added with the theme, after the first frame.
const char *const kSplashFaces[] = {"Kanit-Regular.ttf", "Kanit-Medium.ttf", "Kanit-SemiBold.ttf"};

} // namespace

QString assetsDirectory()
{
    if (const engine::Engine *engine = engine::Engine::current())
        return engine->assetsDirectory();
    return QStringLiteral(PLATTERA_SOURCE_ASSETS_DIR);
}

void afterFirstFrame(QObject *context, std::function<void()> work)
{
    const engine::Engine *engine = engine::Engine::current();
    // Without an engine or a view there is no frame to wait for, so a zero timer runs the work on
    // a later pass of the event loop.
    if (engine && engine->view()) {
        engine->view()->whenFirstFramePresented(context, std::move(work));
        return;
    }
    QTimer::singleShot(0, context, std::move(work));
}

bool startApplication(engine::Engine &engine, const QString &moduleFile, QString *error)
{
    // The library is sought in the module's own folder: /opt/shop/app.so leads to
    // /opt/shop/app_main.so. The cast is unchecked, so the exported function must keep the
    // signature of ApplicationEntryFunction.
    const auto entry = reinterpret_cast<ApplicationEntryFunction>(engine::loadEntryPoint(
        QFileInfo(moduleFile).dir().filePath(QString::fromLatin1(kApplicationLibraryFile)), kApplicationEntrySymbol,
        error));
    if (!entry)
        return false;
    entry(engine);
    return true;
}

void addSplashFonts()
{
    const QDir fonts(QDir(assetsDirectory()).filePath(QStringLiteral("fonts")));
    for (const char *face : kSplashFaces)
        engine::addApplicationFontOnce(fonts.filePath(QString::fromLatin1(face)));
}

void boot(engine::Engine &engine)
{
    addSplashFonts();
    auto *splash = new StartupSplash;
    StartupSplash::setFirstFrameSplash(splash);
    engine.view()->setRootWidget(splash);
    // The callback keeps a reference to the engine, which must therefore outlive the wait.
    afterFirstFrame(splash, [&engine] {
        QString error;
        const QString module = engine::EngineProject::resolve(engine.project().applicationModulePath());
        if (!startApplication(engine, module, &error)) {
            // An incomplete installation: the splash would otherwise turn forever.
            qCritical().noquote() << "[App] the application library could not be loaded:" << error;
            QCoreApplication::exit(1);
        }
    });
}

} // namespace app
