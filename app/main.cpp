#include "app/main.h"

#include "app/data/database_platform.h"
#include "app/core/env_file.h"
#include "app/plattera_app.h"
#include "engine/engine.h"
#include "engine/engine_view.h"

namespace app {

QCoro::Task<> main(engine::Engine &engine)
{
    // The QApplication the host made is the UI's binding; the database access comes next, before any UI.
    initializeDatabasePlatform();
    co_await EnvFile::loadFromAssets(assetsDirectory());
    auto *root = new PlatteraApp;
    // Started before it is shown: the start-up gate takes over the splash that is on screen, so the view
    // goes from that splash to the same splash inside the app.
    root->start();
    engine.view()->setRootWidget(root);
}

void startMain(engine::Engine &engine)
{
    [](engine::Engine &e) -> QCoro::Task<> { co_await main(e); }(engine);
}

} // namespace app
