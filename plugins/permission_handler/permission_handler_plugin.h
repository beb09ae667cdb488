#pragma once

#include "engine/plugin_registrar.h"

#include <QtGlobal>

// Registered with the host; the app never calls it, so every method answers "not implemented".
extern "C" Q_DECL_EXPORT void PermissionHandlerPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar);
