/*
 * Stacks a header card over the given child in one column and hands that column to the base frame,
 * with contentWidth deciding how wide it may be. The title, subtitle and lead setters pass
 * straight on to the header built in the constructor. Tile taps go through a stored callback that
 * is read at the moment of the tap, so it can be set or replaced later.
 */
#include "app/kit/responsive_page_shell.h"

#include "app/kit/header_card.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

// A window of 1000 gets 700 but one of 999 gets 967, so the column narrows at the threshold; from
// about 2058 on the cap holds.
int ResponsivePageShell::contentWidth(int windowWidth)
{
    if (windowWidth >= kWideFrom)
        return qMin(qRound(windowWidth * kWideShare), kMaxWidth);
    return qMax(0, windowWidth - 2 * kNarrowMargin);
}

ResponsivePageShell::ResponsivePageShell(const QString &title, char16_t icon, QWidget *child, QWidget *parent)
    : CentredColumnFrame(parent), _child(child)
{
    setObjectName(QStringLiteral("ResponsivePageShell"));
    setPaintsBackground(true);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("ResponsivePageShellColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, AppMetrics::spaceS, 0, 0);
    columnLayout->setSpacing(AppMetrics::spaceXs);

    auto *tile = new IconTileButton(icon, AppColors::brandDeep, AppColors::brandLight, AppMetrics::tileSize);
    tile->setGlyphSize(24);
    _header = new HeaderCard(tile, title, QString(), QStringLiteral("ResponsivePageShell"));
    _header->setObjectName(QStringLiteral("ResponsivePageShellHeader"));
    _header->setOnTileTap([this] {
        if (_onIconTap)
            _onIconTap();
    });

    // Flush with the header's outer edge, so cards in the child line up with the header card.
    columnLayout->addWidget(_header);
    if (child)
        columnLayout->addWidget(child, 1);
    else
        columnLayout->addStretch(1);
    setColumn(column);
}

void ResponsivePageShell::setPageLead(const QString &drawerKey)
{
    // With the callback emptied, the constructor's tap handler does nothing, so an earlier icon
    // action cannot run beside the page lead.
    _onIconTap = {};
    _header->setPageLead(drawerKey);
}

IconTileButton *ResponsivePageShell::iconTile() const
{
    return _header->iconTile();
}

void ResponsivePageShell::setTitle(const QString &title)
{
    _header->setTitle(title);
}

void ResponsivePageShell::setSubtitle(const QString &subtitle)
{
    _header->setSubtitle(subtitle);
}

void ResponsivePageShell::setSubtitleRow(QWidget *row)
{
    _header->setUnderTitle(row);
}

void ResponsivePageShell::setTrailing(QWidget *trailing)
{
    // The shell deletes the trailing widget it replaces; null just removes the old one.
    if (_trailing)
        _trailing->deleteLater();
    _trailing = trailing;
    if (trailing)
        _header->addAtEnd(trailing);
}

} // namespace app
