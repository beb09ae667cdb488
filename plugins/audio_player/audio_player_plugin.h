#pragma once

#include "engine/plugin_registrar.h"

#include <QString>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT void AudioPlayerPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar);

// The folder the player program `plattera_sound` is looked for in: the program's own folder unless set ("" goes
// back to it), which also forgets the failures already logged. Tests point it at a folder of their own.
Q_DECL_EXPORT void AudioPlayerPluginSetPlayerFolder(const QString &folder);
