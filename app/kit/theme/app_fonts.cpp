/*
 * Supplies text and icon fonts in pixel sizes and registers the bundled TTF files. Loading should
 * come before fonts are requested, because uiFor() checks whether the main family really resolves.
 * Text it fully covers gets the plain face; other text goes through ui() with the fallback list.
 */
#include "app/kit/theme/app_fonts.h"

#include "engine/application_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace app::theme {

const QStringList &AppFonts::fallbacks()
{
    static const QStringList list{QStringLiteral("Sarabun"), QStringLiteral("Apple Color Emoji"),
                                  QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                                  QStringLiteral("sans-serif")};
    return list;
}

void AppFonts::loadBundled(const QString &assetsDirectory)
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the scan, so later calls return at once, even with another directory.
    loaded = true;
    const QDir fonts(QDir(assetsDirectory).filePath(QStringLiteral("fonts")));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        engine::addApplicationFontOnce(fonts.filePath(file));
}

QFont AppFonts::ui(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(QStringList{family} + fallbacks());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont AppFonts::uiFor(const QString &text, int pixelSize, QFont::Weight weight)
{
    QFont face(family);
    face.setPixelSize(pixelSize);
    face.setWeight(weight);
    // When the family is not available, Qt reports the substitute's name here.
    if (QFontInfo(face).family() != family)
        return ui(pixelSize, weight);
    const QFontMetrics metrics(face);
    for (const QChar ch : text) {
        // A surrogate pair is left to the fallbacks rather than measured in halves.
        if (ch.isSurrogate() || (!ch.isSpace() && !metrics.inFont(ch)))
            return ui(pixelSize, weight);
    }
    return face;
}

QFont AppFonts::icon(int pixelSize)
{
    QFont font(iconFamily);
    font.setPixelSize(pixelSize);
    // Stops Qt from borrowing a missing icon glyph from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace app::theme
