#include "app/boot/boot.h"

#include "engine/engine.h"

// The one symbol the engine looks up in the app module.
extern "C" Q_DECL_EXPORT void plattera_app_main(engine::Engine &engine)
{
    app::boot(engine);
}
