/*
 * Builds a placeholder page for a route: a menu button at the top left and a centred card with an
 * icon, a title and a Thai notice that the page is not ready. The constructor does all the work.
 * The route name is used twice, as a property on the widget and to find the sidebar key for the
 * menu button.
 */
#include "app/shell/pending_screen.h"

#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/shell/drawer/sidebar_rules.h"

#include <QAbstractButton>

#include <QLabel>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

PendingScreen::PendingScreen(const QString &routeName, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PendingScreen"));
    setProperty("route", routeName);
    // A plain widget does not paint its palette's Window colour unless this is on; the parent's
    // background would show instead.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::background);
    setPalette(palette);

    // Created without a parent; adding it to the page's layout below makes the page its owner.
    auto *card = new Card;
    card->setPadding(QMargins(AppMetrics::spaceXxl, AppMetrics::spaceXl, AppMetrics::spaceXxl, AppMetrics::spaceXl));
    auto *inner = new QVBoxLayout(card);
    inner->setSpacing(AppMetrics::spaceS);
    auto *icon = new IconLabel(theme::MaterialIcons::pointOfSale, 30, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 64, 20);
    inner->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = textLabel(QStringLiteral("POS Plattera"), 28, QFont::DemiBold, AppColors::textPrimary);
    title->setObjectName(QStringLiteral("PendingScreenTitle"));
    inner->addWidget(title, 0, Qt::AlignHCenter);
    inner->addWidget(textLabel(QStringLiteral("หน้านี้ยังไม่พร้อมใช้งาน"), 15, QFont::Normal, AppColors::textSecondary), 0,
                     Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    // The way on to the other screens while this one is missing.
    QAbstractButton *menu = AppSidebar::menuButton(SidebarRules::keyOfRoute(routeName));
    layout->addWidget(menu, 0, Qt::AlignLeft | Qt::AlignTop);
    // This stretch and the equal one after the card keep it in the middle of the height left under
    // the menu button.
    layout->addStretch();
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace app
