/*
 * Turns a route name into a widget ready to show. The name is looked up in a fixed table, the
 * matching page is constructed, and the result is placed in a navigation loader. Lookup and
 * construction both run inside one guarded call, so a standard exception from either is logged and
 * the error view takes the page's place. No state is kept between calls, and each call builds a
 * new page.
 */
#include "app/routes.h"
#include "app/catalogue/menu_management_screen.h"

#include "app/catalogue/master_product_screen.h"
#include "app/dashboard/dashboard_screen.h"
#include "app/inventory/inventory_screen.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_navigation_loader.h"
#include "app/onboarding/onboarding_wizard_screen.h"
#include "app/receipts/receipt_history_screen.h"
#include "app/shell/login/login_page.h"
#include "app/shell/pending_screen.h"
#include "app/shell/profile/profile_screen.h"
#include "app/shell/startup/app_status_gate.h"
#include "app/shell/brand_route_pages.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/store/banner_management_screen.h"
#include "app/store/discount_screen.h"
#include "app/store/table_management_screen.h"
#include "app/themes/marketplace_screen.h"
#include "app/themes/theme_selection_screen.h"

#include <QDebug>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace app {

namespace {

// The array size is written out, so adding a route means raising it along with the new entry. A
// new page also needs a RoutePage value and a case in buildPage().
constexpr std::array<std::pair<const char *, RoutePage>, 19> kRoutes{{
    {"/", RoutePage::StatusGate},
    {"/setup", RoutePage::Setup},
    {"/onboarding", RoutePage::Onboarding},
    {"/login", RoutePage::Login},
    {"/pos", RoutePage::Pos},
    {"/kitchen", RoutePage::Kitchen},
    {"/receipt_history", RoutePage::ReceiptHistory},
    {"/inventory", RoutePage::Inventory},
    {"/dashboard", RoutePage::Dashboard},
    {"/menu_management", RoutePage::MenuManagement},
    {"/master_product", RoutePage::MasterProduct},
    {"/table", RoutePage::Table},
    {"/banner", RoutePage::Banner},
    {"/discount", RoutePage::Discount},
    {"/settings", RoutePage::Settings},
    {"/theme", RoutePage::Theme},
    {"/marketplace", RoutePage::Marketplace},
    {"/profile", RoutePage::Profile},
    {"/receipt_settings", RoutePage::ReceiptSettings},
}};

// Constructs the page without a parent; wrap() hands it on to the loader. Constructors may throw,
// since wrap() is what catches. A RoutePage value without a case of its own would show the pending
// screen under its route name.
QWidget *buildPage(RoutePage page, const RouteSettings &settings)
{
    switch (page) {
    case RoutePage::StatusGate:
        return new AppStatusGate;
    // Setup and login share one widget and differ in the step it opens at.
    case RoutePage::Setup:
        return new LoginPage(AuthStep::profile);
    case RoutePage::Login:
        return new LoginPage(AuthStep::login);
    case RoutePage::Pos:
        return new PosScreenRoute;
    case RoutePage::Kitchen:
        return new KitchenScreenRoute;
    case RoutePage::Settings:
        return new StoreSettingsScreenRoute;
    case RoutePage::ReceiptHistory:
        return new ReceiptHistoryScreen;
    case RoutePage::Profile:
        return new ProfileScreen;
    case RoutePage::Inventory:
        return new InventoryScreen;
    case RoutePage::Table:
        return new store::TableManagementScreen;
    case RoutePage::Discount:
        return new store::DiscountScreen;
    case RoutePage::MenuManagement:
        return new catalogue::MenuManagementScreen;
    case RoutePage::Banner:
        return new store::BannerManagementScreen;
    case RoutePage::Dashboard:
        return new DashboardScreen;
    case RoutePage::ReceiptSettings:
        return new ReceiptSettingsScreenRoute;
    case RoutePage::MasterProduct:
        return new catalogue::MasterProductScreen;
    case RoutePage::Onboarding:
        // The brand id is optional: arguments that are not an object, or lack the member, give an
        // empty id. A member that is not text makes value() throw, which ends in the error view.
        return new OnboardingWizardScreen(QString::fromStdString(settings.arguments.is_object()
                                                                     ? settings.arguments.value("brandId", std::string())
                                                                     : std::string()));
    case RoutePage::Theme:
        return new ThemeSelectionScreen;
    case RoutePage::Marketplace:
        return new MarketplaceScreen;
    default:
        // Screens that are not part of this build yet.
        return new PendingScreen(settings.name);
    }
}

} // namespace

void RouteTable::openDrawer(QWidget *from, const QString &drawerKey)
{
    AppSidebar::openDrawer(from, drawerKey);
}

RoutePage RouteTable::lookup(const QString &name)
{
    // The whole name must match, so "/pos" finds the till page but "/pos/" and "/POS" fall through
    // to the status gate.
    for (const auto &[routeName, page] : kRoutes)
        if (name == QLatin1String(routeName))
            return page;
    return RoutePage::StatusGate;
}

// Returns a new widget without a parent, which the caller must place or delete. The centre
// alignment keeps the loader at its own size instead of stretching it over the view.
QWidget *RouteTable::errorView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("ErrorView"));
    view->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(new KelvaroLoading(false, QStringLiteral("รอการเชื่อมต่อ / กำลังโหลด...")), 0, Qt::AlignCenter);
    return view;
}

QWidget *RouteTable::generate(const RouteSettings &settings)
{
    // Capturing the settings by reference works because wrap() calls the function before it
    // returns and does not store it.
    return wrap(settings, [&settings] { return buildPage(lookup(settings.name), settings); });
}

QWidget *RouteTable::wrap(const RouteSettings &settings, const std::function<QWidget *()> &build)
{
    QWidget *page = nullptr;
    try {
        page = build();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Route] page" << settings.name << "failed to build:" << error.what();
    }
    // One test covers both failures: a throw leaves the pointer null, just as a builder that
    // returns nothing does. The error view then gets the same loader around it as a normal page.
    if (!page)
        page = errorView();
    return new KelvaroNavigationLoader(page);
}

} // namespace app
