/*
 * Sets up a HeaderCard with a dark icon tile and manages one optional widget at its end. The tile
 * is created before the base class, which receives it; the tap handler and trailing widget are set
 * afterwards.
 */
#include "app/kit/kelvaro_page_header.h"

#include "app/kit/icon_tile_button.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

namespace app {

using theme::AppColors;
using theme::AppMetrics;

namespace {
IconTileButton *darkTile(char16_t icon)
{
    auto *tile = new IconTileButton(icon, AppColors::textOnBrand, AppColors::darkTile, AppMetrics::tileSize);
    tile->setGlyphSize(22);
    return tile;
}
} // namespace

KelvaroPageHeader::KelvaroPageHeader(char16_t icon, const QString &title, const QString &subtitle,
                                     std::function<void()> onIconTap, QWidget *trailing, QWidget *parent)
    : HeaderCard(darkTile(icon), title, subtitle, QStringLiteral("KelvaroPageHeader"), parent)
{
    setObjectName(QStringLiteral("KelvaroPageHeader"));
    setOnTileTap(std::move(onIconTap));
    setTrailing(trailing);
}

void KelvaroPageHeader::setTrailing(QWidget *trailing)
{
    // The old widget is deleted later, from the event loop. A null argument just removes it, and
    // the guarded pointer is already null if it was destroyed elsewhere.
    if (_trailing)
        _trailing->deleteLater();
    _trailing = trailing;
    if (trailing)
        addAtEnd(trailing);
}

} // namespace app
