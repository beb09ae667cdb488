#pragma once

#include <QString>

namespace engine {

// Adds a font file to the application's font database once per process, whoever asks (the app module
// at start, the engine when fonts change): adding a file twice parses it twice and lists its families
// twice. Returns the font id, or -1 when the file cannot be read as a font.
int addApplicationFontOnce(const QString &path);

} // namespace engine
