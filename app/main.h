#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace engine {
class Engine;
}

namespace app {

// The module's entry: prepares the database access, loads the environment file, installs the error
// view and puts PlatteraApp into the engine's view. The host's arguments are not used.
QCoro::Task<> main(engine::Engine &engine);

// Starts main() without waiting for it (the engine's entry returns at once).
void startMain(engine::Engine &engine);

// The folder of the module's own assets: the engine's asset folder, else the source tree's (tests, tools).
QString assetsDirectory();

// Runs `work` on the event loop once the engine's first frame is on screen (at once without an engine,
// as in tests and tools); skipped if `context` is gone by then.
void afterFirstFrame(QObject *context, std::function<void()> work);

} // namespace app
