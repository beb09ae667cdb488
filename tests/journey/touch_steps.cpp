/*
 * Sends drags, a pull and a swipe to the running application through the X server and judges each
 * by what the probe reports afterwards. Rectangles read from the probe become the screen points
 * where the drags start and end. The three steps share one Rig and need their order: the first
 * waits for the till, the second opens the dashboard from the till's menu button, and the third
 * opens the inventory from the dashboard's own menu icon. A check that does not hold throws
 * Failure.
 */
#include "tests/journey/touch_steps.h"

#include "tests/journey/journey_rig.h"

#include <QDebug>
#include <QThread>

namespace journey {

namespace {

// A widget without a complete rect throws here instead of passing as a rectangle at 0,0.
QRect rectOf(const Json &widget)
{
    const Json &r = widget.at("rect");
    return QRect(r.at("x").get<int>(), r.at("y").get<int>(), r.at("w").get<int>(), r.at("h").get<int>());
}

// The part of the first shown widget of this name that is on the screen.
QRect onScreen(Rig &rig, const QString &name, QSize screen)
{
    // A widget from y 100 with height 900 on an 800x600 screen is cut to rows 100 to 599, so
    // points taken from its edges can be pressed.
    return rectOf(rig.waitForWidget(name)) & QRect(QPoint(0, 0), screen);
}

// The first listed card's name, empty when there is none; a changed name is the sign that the grid
// moved.
QString topCell(Rig &rig)
{
    const Json cells = rig.ask(Json{{"cmd", "cells"}}).value("cells", Json::array());
    return cells.empty() ? QString() : QString::fromStdString(cells.front().value("name", std::string()));
}

// Waits until the grid's cards stay where they are between two looks: a fling has ended.
void waitForTheGridAtRest(Rig &rig)
{
    // Null at first, which equals no array, not even an empty one, so at least two looks are
    // taken.
    Json last;
    rig.waitUntil(QStringLiteral("the grid to come to rest"), [&] {
        const Json now = rig.ask(Json{{"cmd", "cells"}}).value("cells", Json::array());
        const bool still = now == last;
        last = now;
        return still;
    });
}

// Products a tap adds to the cart at once, with no dialog for options or sizes first.
bool addsAtOnce(const QString &name)
{
    // Matched by exact name: a product missing from this list is passed over.
    static const QStringList plain{QStringLiteral("ครัวซองต์เนยสด"), QStringLiteral("บราวนี่"),
                                   QStringLiteral("ขนมปังปิ้งเนยนม"), QStringLiteral("ข้าวกะเพราไก่ไข่ดาว"),
                                   QStringLiteral("ข้าวผัดกุ้ง"), QStringLiteral("ผัดไทยกุ้งสด")};
    return plain.contains(name);
}

// The first card in view of a product that a tap would add, brought into view by the wheel if need be.
QRect plainCell(Rig &rig)
{
    QRect found;
    rig.waitUntil(QStringLiteral("a product without options in view"), [&] {
        for (const Json &cell : rig.ask(Json{{"cmd", "cells"}}).value("cells", Json::array()))
            if (cell.value("reachable", false) && addsAtOnce(QString::fromStdString(cell.value("name", std::string())))) {
                found = rectOf(cell);
                return true;
            }
        // Reached only when no listed card fits; the next look reads the cards afresh.
        rig.wheelDown(QStringLiteral("ProductGridView"));
        return false;
    });
    return found;
}

// `entry` is the part after "DrawerEntry_", and `menu` must be the menu control of the page now
// shown.
void openFromDrawer(Rig &rig, const QString &menu, const QString &entry, const QString &route)
{
    rig.clickWidget(menu);
    rig.scrollToWidget(QStringLiteral("DrawerEntry_") + entry, QStringLiteral("DrawerEntries"));
    rig.clickWidget(QStringLiteral("DrawerEntry_") + entry);
    rig.waitForRoute(route);
}

} // namespace

void touchSteps(Rig &rig)
{
    const QSize screen = rig.screenSize();

    rig.step(QStringLiteral("a drag moves the product grid and adds nothing"), [&] {
        rig.waitForRoute(QStringLiteral("/pos"));
        rig.clickWidget(QStringLiteral("PosSellTab"));
        const QRect grid = onScreen(rig, QStringLiteral("ProductGridView"), screen);
        const QString before = topCell(rig);
        const QString dialogBefore = rig.topDialog();
        // With the grid on rows 100 to 599 the finger goes up from 559 to 140, bringing later
        // products into view.
        rig.drag(QPoint(grid.center().x(), grid.bottom() - 40), QPoint(grid.center().x(), grid.top() + 40));
        rig.waitUntil(QStringLiteral("the grid moved"), [&] { return topCell(rig) != before; });
        waitForTheGridAtRest(rig);
        // Pressed on a product a tap would add: the drag must add nothing and open nothing.
        const QRect cell = plainCell(rig);
        // Heads for the farther edge to make the drag long: on rows 100 to 599, a card centred at
        // 200 has 100 above and 399 below, so the target is 589.
        const int towards = cell.center().y() - grid.top() > grid.bottom() - cell.center().y() ? grid.top() + 10
                                                                                              : grid.bottom() - 10;
        rig.drag(cell.center(), QPoint(cell.center().x(), towards));
        waitForTheGridAtRest(rig);
        if (rig.topDialog() != dialogBefore)
            throw Failure(QStringLiteral("the drag opened %1").arg(rig.topDialog()).toStdString());
        // On a narrow window the cart's rows are in a sheet; without opening it, the check below
        // would pass unseen.
        const bool narrow = !rig.widgets(QStringLiteral("MobileBottomCart")).empty();
        if (narrow) {
            rig.clickWidget(QStringLiteral("MobileBottomCart"));
            rig.waitForDialog(QStringLiteral("MobileCartSheet"));
        }
        // Counts on a cart that was empty before this step, since any line is blamed on the drag.
        if (!rig.widgets(QStringLiteral("CartItemRow_0")).empty())
            throw Failure("a drag pressed on a product added it to the cart");
        if (narrow) {
            rig.clickWidget(QStringLiteral("MobileCartClose"));
            rig.waitForDialogGone(QStringLiteral("MobileCartSheet"));
        }
        rig.expectPainted(QStringLiteral("the grid after a drag"));
    });

    rig.step(QStringLiteral("a pull reloads the dashboard"), [&] {
        openFromDrawer(rig, QStringLiteral("PosMenuButton"), QStringLiteral("dashboard"), QStringLiteral("/dashboard"));
        // Sales still waiting for the upload bring their prompt up first; it is left for later.
        rig.waitUntil(QStringLiteral("the dashboard's figures or its upload prompt"), [&] {
            return rig.topDialog() == QLatin1String("OfflineSyncDialog") ||
                   !rig.widgets(QStringLiteral("DashboardFigures")).empty();
        });
        // The figures may show first and the prompt just after; the pause lets the next check
        // catch it.
        QThread::msleep(500);
        if (rig.topDialog() == QLatin1String("OfflineSyncDialog")) {
            rig.clickWidget(QStringLiteral("OfflineSyncSkip"));
            rig.waitForDialog(QString());
        }
        const QRect figures = onScreen(rig, QStringLiteral("DashboardFigures"), screen);
        // With the back end away the reload fails where it can be seen: the proof that the pull ran it.
        rig.setServerReachable(false);
        const QPoint from(figures.center().x(), figures.top() + 20);
        const QPoint to = from + QPoint(0, 320);
        // The button stays down after 16 moves of 20 pixels, so the indicator can be seen and
        // pictured before the release.
        rig.drag(from, to, 16, true);
        rig.waitUntil(QStringLiteral("the pull indicator"),
                      [&] { return !rig.widgets(QStringLiteral("PullToRefreshIndicator")).empty(); });
        qInfo().noquote() << "[journey] mid-pull:" << rig.saveScreen(QStringLiteral("dashboard-mid-pull.png"));
        rig.release(to);
        rig.waitForWidget(QStringLiteral("DashboardRetry"));
        // Must come before the retry is pressed, or that load would fail as well.
        rig.setServerReachable(true);
        rig.clickWidget(QStringLiteral("DashboardRetry"));
        rig.waitForWidget(QStringLiteral("DashboardFigures"));
        rig.expectPainted(QStringLiteral("the dashboard after its reload"));
    });

    rig.step(QStringLiteral("a swipe changes the stock hub's tab"), [&] {
        openFromDrawer(rig, QStringLiteral("ResponsivePageShellIcon"), QStringLiteral("inventory"),
                       QStringLiteral("/inventory"));
        const QRect tabs = onScreen(rig, QStringLiteral("InventoryProductsTab"), screen);
        // Half the tab's height, but at most 120 below its top: a height of 500 gives 120, one of
        // 100 gives 50.
        const int y = tabs.top() + std::min(tabs.height() / 2, 120);
        rig.drag(QPoint(tabs.right() - 60, y), QPoint(tabs.left() + 60, y), 10);
        rig.waitForWidget(QStringLiteral("InventoryIngredientsTab"));
        // Both tabs could show during the slide, so the old one must go before the picture is
        // taken.
        rig.waitGone(QStringLiteral("InventoryProductsTab"));
        qInfo().noquote() << "[journey] after the swipe:" << rig.saveScreen(QStringLiteral("hub-after-swipe.png"));
        // A swipe taken as a press could have opened another page.
        if (rig.route() != QLatin1String("/inventory"))
            throw Failure(QStringLiteral("the swipe opened %1").arg(rig.route()).toStdString());
        rig.expectPainted(QStringLiteral("the stock hub after a swipe"));
    });
}

} // namespace journey
