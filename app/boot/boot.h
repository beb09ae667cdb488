#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace engine {
class Engine;
}

namespace app {

// The app module holds only what the first frame shows: the splash, its fonts and the kit it is drawn
// with. The rest of the application (screens, data, network, printing) is a library of its own that the
// module loads once the splash is on screen, so that its libraries do not hold the first frame back.
inline constexpr char kApplicationLibraryFile[] = "app_main.so";
inline constexpr char kApplicationEntrySymbol[] = "plattera_app_start";
using ApplicationEntryFunction = void (*)(engine::Engine &);

// The module's entry: shows the splash, then loads the application library and starts it.
void boot(engine::Engine &engine);

// Loads the application library beside `moduleFile` and runs its entry; false, with the reason, if the
// library or its entry is missing.
bool startApplication(engine::Engine &engine, const QString &moduleFile, QString *error);

// Adds the faces the splash draws with (once per process); the theme adds the others later.
void addSplashFonts();

// The folder of the module's own assets: the engine's asset folder, else the source tree's (tests, tools).
QString assetsDirectory();

// Runs `work` on the event loop once the engine's first frame is on screen (at once without an engine,
// as in tests and tools); skipped if `context` is gone by then.
void afterFirstFrame(QObject *context, std::function<void()> work);

} // namespace app
