#pragma once

#include "app/kit/route_settings.h"

#include <QString>

#include <functional>

class QWidget;

namespace app {

// The pages of the route table, in its order.
enum class RoutePage {
    StatusGate,
    Setup,
    Onboarding,
    Login,
    Pos,
    Kitchen,
    ReceiptHistory,
    Inventory,
    Dashboard,
    MenuManagement,
    MasterProduct,
    Table,
    Banner,
    Discount,
    Settings,
    Theme,
    Marketplace,
    Profile,
    ReceiptSettings,
};

class RouteTable {
public:
    // Exact, case-sensitive names; any other name gives the status gate, as "/" does.
    static RoutePage lookup(const QString &name);

    // The page for a route, inside the page-opening wrapper. A page that fails to build gives the error view.
    static QWidget *generate(const RouteSettings &settings);

    // The shell's navigation drawer, for the pages' lead control (the application gives it to the kit).
    static void openDrawer(QWidget *from, const QString &drawerKey);

    // What shows in place of a page that failed to build: the compact loader, never an error text.
    static QWidget *errorView();

    // Builds a page inside the wrapper, falling back to the error view when the build throws or gives nothing.
    static QWidget *wrap(const RouteSettings &settings, const std::function<QWidget *()> &build);
};

} // namespace app
