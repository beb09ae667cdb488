#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace app::theme {

// The bundled typefaces: Kanit for every text (Sarabun and emoji fonts behind it) and the Material Icons font.
class AppFonts {
public:
    static inline const QString family = QStringLiteral("Kanit");
    static inline const QString iconFamily = QStringLiteral("Material Icons");
    static const QStringList &fallbacks();

    // Registers every TTF of <assetsDirectory>/fonts once per process.
    static void loadBundled(const QString &assetsDirectory);

    // Kanit at a pixel size (sizes follow the layout, not the screen's point scale).
    static QFont ui(int pixelSize, QFont::Weight weight = QFont::Normal);
    // The same for a known text: without the fallback list when Kanit has every character of it. Loading a
    // font with fallbacks asks the system for its fallback fonts (a font-configuration search, about
    // 1.5 ms the first time), which a text Kanit covers never uses.
    static QFont uiFor(const QString &text, int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont icon(int pixelSize);
};

} // namespace app::theme
