#include "app/main.h"

#include "engine/engine.h"

// The one symbol the app module looks up in the application library.
extern "C" Q_DECL_EXPORT void plattera_app_start(engine::Engine &engine)
{
    app::startMain(engine);
}
