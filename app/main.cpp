#include "app/main.h"

#include "app/data/database_platform.h"
#include "app/core/env_file.h"
#include "app/plattera_app.h"
#include "engine/engine.h"

#include <QTimer>

namespace app {

QString assetsDirectory()
{
    if (const engine::Engine *engine = engine::Engine::current())
        return engine->assetsDirectory();
    return QStringLiteral(PLATTERA_SOURCE_ASSETS_DIR);
}

void afterFirstFrame(QObject *context, std::function<void()> work)
{
    const engine::Engine *engine = engine::Engine::current();
    if (engine && engine->view()) {
        engine->view()->whenFirstFramePresented(context, std::move(work));
        return;
    }
    QTimer::singleShot(0, context, std::move(work));
}

QCoro::Task<> main(engine::Engine &engine)
{
    // The QApplication the host made is the UI's binding; the database access comes next, before any UI.
    initializeDatabasePlatform();
    co_await EnvFile::loadFromAssets(assetsDirectory());
    auto *root = new PlatteraApp;
    engine.view()->setRootWidget(root);
    root->start();
}

void startMain(engine::Engine &engine)
{
    [](engine::Engine &e) -> QCoro::Task<> { co_await main(e); }(engine);
}

} // namespace app
