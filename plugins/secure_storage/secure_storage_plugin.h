/*
 * Declares the entry point that puts secure storage on its channel.
 */
#pragma once

#include "engine/plugin_registrar.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void SecureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar *registrar);
