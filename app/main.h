#pragma once

#include "app/boot/boot.h"

#include <QCoro/QCoroTask>

namespace engine {
class Engine;
}

namespace app {

// The application library's entry: prepares the database access, loads the environment file and puts
// PlatteraApp into the engine's view. The host's arguments are not used.
QCoro::Task<> main(engine::Engine &engine);

// Starts main() without waiting for it (the entry returns at once).
void startMain(engine::Engine &engine);

} // namespace app
