#pragma once

#include <QString>

#include <thread>

namespace engine {

// Adds a font file to the application's font database once per process, whoever asks (the app module
// at start, the engine when fonts change): adding a file twice parses it twice and lists its families
// twice. Returns the font id, or -1 when the file cannot be read as a font.
int addApplicationFontOnce(const QString &path);

// Reads the system's font configuration on a worker thread for as long as the object lives (it waits for
// the thread when destroyed). The first frame draws text, and reading the configuration, tens of files,
// is most of what that costs the first time; created before the QApplication, the reading runs while
// Qt connects to the display. Qt's font database then finds the configuration ready; if it asks first,
// both read it and one copy is dropped. Does nothing where fonts are not configured by fontconfig.
class FontConfigurationPrefetch {
public:
    FontConfigurationPrefetch();
    ~FontConfigurationPrefetch();
    FontConfigurationPrefetch(const FontConfigurationPrefetch &) = delete;
    FontConfigurationPrefetch &operator=(const FontConfigurationPrefetch &) = delete;

private:
    std::thread _thread;
};

} // namespace engine
