/*
 * Remembers which font files were added and under what id, and starts reading the system's font
 * configuration early on a thread.
 */
#include "engine/application_fonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

#if PLATTERA_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

int addApplicationFontOnce(const QString &path)
{
    // Fonts are added on the UI thread only (QFontDatabase requires it).
    static QHash<QString, int> added;
    // The absolute path is the key, so a file named by a relative and a full path is added once.
    const QString key = QFileInfo(path).absoluteFilePath();
    const auto found = added.constFind(key);
    if (found != added.constEnd())
        return *found;
    const int id = QFontDatabase::addApplicationFont(key);
    // A failure is not remembered, so a later call tries the file again.
    if (id >= 0)
        added.insert(key, id);
    return id;
}

FontConfigurationPrefetch::FontConfigurationPrefetch()
{
#if PLATTERA_HAS_FONTCONFIG
    _thread = std::thread([] { FcInit(); });
#endif
}

FontConfigurationPrefetch::~FontConfigurationPrefetch()
{
    if (_thread.joinable())
        _thread.join();
}

} // namespace engine
