/*
 * Builds the screens that belong to one store, and the route page that first finds out which store
 * that is. The page's constructor puts up a spinner and starts resolve(), which awaits the stored
 * brand id and then swaps the spinner for the store's screen or the login page.
 */
#include "app/shell/brand_route_pages.h"

#include "app/kitchen/kitchen_screen.h"
#include "app/onboarding/onboarding_wizard_screen.h"
#include "app/pos/pos_screen.h"
#include "app/printing/receipt_settings_screen.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/progress_ring.h"
#include "app/shell/pending_screen.h"
#include "app/session/storage_service.h"
#include "app/store/store_admin_page.h"
#include "app/store/store_settings_screen.h"
#include "app/kit/theme/app_colors.h"

#include <QVBoxLayout>

namespace app {

QWidget *storeScreen(StoreScreen screen, const QString &brandId)
{
    QString route;
    switch (screen) {
    case StoreScreen::pos:
    {
        // The top bar's menu button opens the navigation drawer.
        pos::PosScreen::setDrawerOpener([](QWidget *screen, const QString &brand) {
            // The opener is set on the class, not on one screen, so it captures nothing and gets
            // the screen and its brand with each call.
            AppSidebar::openDrawer(screen, QStringLiteral("pos"), brand);
        });
        return new pos::PosScreen(brandId);
    }
    case StoreScreen::kitchen:
        return new KitchenScreen(brandId);
    case StoreScreen::storeSettings:
        return new store::StoreSettingsScreen(brandId, 0);
    case StoreScreen::onboarding:
        return new OnboardingWizardScreen(brandId);
    case StoreScreen::receiptSettings:
        return new ReceiptSettingsScreen(brandId);
    }
    auto *pending = new PendingScreen(route);
    pending->setProperty("brandId", brandId);
    return pending;
}

BrandIdRoutePage::BrandIdRoutePage(StoreScreen screen, QWidget *parent) : GateHost(parent)
{
    setObjectName(QStringLiteral("BrandIdRoutePage"));
    auto *waiting = new QWidget;
    auto *centre = new QVBoxLayout(waiting);
    centre->addWidget(new ProgressRing(36, theme::AppColors::brand), 0, Qt::AlignCenter);
    setContent(waiting);
    // The task starts running at once, so the spinner must already be in place for it to replace.
    resolve(screen);
}

QCoro::Task<> BrandIdRoutePage::resolve(StoreScreen screen)
{
    // The page may be deleted while the read is awaited. The pointer then turns null, and the
    // coroutine must end without touching a member.
    QPointer<BrandIdRoutePage> self(this);
    QString brandId;
    try {
        brandId = co_await StorageService::getBrandId();
    } catch (const std::exception &) {
        // An unreadable store counts as none: the login page.
    }
    if (!self)
        co_return;
    // The content is swapped before the signal, so listeners find the final screen.
    setContent(brandId.isEmpty() ? new LoginPage(AuthStep::login) : storeScreen(screen, brandId));
    emit resolved();
}

} // namespace app
