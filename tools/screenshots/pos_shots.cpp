// The sales screen against the demo café (in the subfolder "pos/"): wide and narrow, its dialogs and the
// tables view with a table order placed through the devserver's developer call.
#include "tools/screenshots/shots.h"

#include "app/kit/navigator.h"
#include "app/pos/barcode_scanner_modal.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_options.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"

#include <QCoro/QCoroTask>
#include <QTimer>

namespace {

using shots::Shot;
using shots::kDemoStore;
using shots::run;
using app::pos::PosScreen;

// Places an order for one table through the developer endpoint. The request carries the stored
// session token, so the demo owner must be signed in first.
QCoro::Task<> placeTableOrder()
{
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(app::ApiService::baseUrl() + QStringLiteral("/dev/orders"));
    // If no token is stored, value_or below turns it into an empty string and the request still
    // goes out, just without a usable credential.
    const std::optional<QString> token = co_await app::StorageService::getToken();
    request.headers = {{"Content-Type", "application/json"},
                       {"Authorization", "Bearer " + token.value_or(QString()).toUtf8()}};
    request.body = QByteArray::fromStdString(Json{{"table_label", "โต๊ะ 3"}}.dump());
    // Awaited so that the call has finished before run() returns. The response itself is not used.
    co_await app::sendHttpRequest(std::move(request));
}

// The sales screen built most recently, without ownership. The shot actions ignore the root they
// are given and work through this pointer, so salesScreen() must have built its page before any of
// them runs.
PosScreen *g_screen = nullptr;

QWidget *salesScreen()
{
    // Signing in comes before the screen is built, so that the screen starts out with a session in
    // place.
    shots::signInDemoOwner();
    return shots::appWith([] {
        g_screen = new PosScreen(kDemoStore);
        return g_screen;
    });
}

Json productNamed(const QString &name)
{
    // Compares names exactly and takes the first match. The empty default lets products without a
    // name be passed over instead of throwing.
    for (const Json &product : g_screen->state()->_products)
        if (QString::fromStdString(product.value("name", std::string())) == name)
            return product;
    // An empty object rather than null, because value() with a default works on an object but
    // throws on null.
    return Json::object();
}

// A drink with a size, two options and a topping, and a bakery item.
void fillCart()
{
    // Each run() finishes its task before the next line starts, so the products are added in a
    // fixed order. The latte goes first because the topping step below addresses it as item 0.
    app::pos::PosScreenState *state = g_screen->state();
    const Json latte = productNamed(QStringLiteral("ลาเต้"));
    const Json groups = app::pos::productOptionGroups(latte);
    // There is no earlier choice to restore, so the selections start from the option groups' own
    // defaults. The note is then built from those same groups and selections.
    const auto selections = app::pos::initialOptionSelections(groups, std::nullopt);
    const QString note = app::pos::buildOptionNote(groups, selections);
    run(state->_addToCart(latte, QStringLiteral("special"), note));
    // The change is made inside setState so that the screen learns of it. It replaces the latte
    // line's whole topping list with a single entry priced at 10, quantity 1.
    state->setState([state] {
        Json &line = state->_cartItems[0];
        line["toppings_snapshot"] = Json::array(
            {Json{{"topping_id", "t1"}, {"name", "ไข่มุก"}, {"price", 10}, {"qty", 1}, {"group_name", "ท็อปปิ้ง"}}});
    });
    run(state->_addToCart(productNamed(QStringLiteral("ครัวซองต์เนยสด")), QStringLiteral("normal"), std::nullopt));
    run(state->_addToCart(productNamed(QStringLiteral("ข้าวกะเพราไก่ไข่ดาว")), QStringLiteral("normal"), std::nullopt));
}

const shots::ShotRegistrar posShots([] {
    QList<Shot> list;
    const QString folder = QStringLiteral("pos");
    list << Shot{QStringLiteral("sales_screen_1280x720"), QSize(1280, 720), salesScreen, [](QWidget *) { fillCart(); },
                 2500, folder};
    list << Shot{QStringLiteral("sales_screen_800x600"), QSize(800, 600), salesScreen, [](QWidget *) { fillCart(); },
                 2500, folder};
    list << Shot{QStringLiteral("mobile_cart_800x600"), QSize(800, 600), salesScreen,
                 [](QWidget *) {
                     fillCart();
                     // Queued for the next turn of the event loop, so this action returns before
                     // the modal opens. With g_screen as the context, Qt drops the call if the
                     // screen is destroyed first.
                     QTimer::singleShot(0, g_screen, [] { g_screen->_showMobileCartModal(); });
                 },
                 2500, folder};
    list << Shot{QStringLiteral("options_dialog"), QSize(1280, 720), salesScreen,
                 [](QWidget *) {
                     // Opens the dialog straight from the product, with no earlier note to restore
                     // and nothing added to the cart.
                     const Json latte = productNamed(QStringLiteral("ลาเต้"));
                     g_screen->showProductOptionsDialog(latte, app::pos::productOptionGroups(latte), std::nullopt);
                 },
                 2500, folder};
    list << Shot{QStringLiteral("size_dialog"), QSize(1280, 720), salesScreen,
                 [](QWidget *) { g_screen->showVariantDialog(productNamed(QStringLiteral("ลาเต้"))); }, 2500, folder};
    list << Shot{QStringLiteral("toppings_dialog"), QSize(1280, 720), salesScreen,
                 [](QWidget *) {
                     // The cart has to be filled first, because the dialog is given the toppings
                     // already stored on item 0, the latte.
                     fillCart();
                     g_screen->showToppingDialog(g_screen->state()->_toppingOptions,
                                                 g_screen->state()->_cartItems[0]["toppings_snapshot"]);
                 },
                 2500, folder};
    list << Shot{QStringLiteral("table_selector"), QSize(1280, 720), salesScreen,
                 [](QWidget *) { g_screen->_openTableSelector(); }, 2500, folder};
    list << Shot{QStringLiteral("tables_view_selected"), QSize(1280, 720),
                 [] {
                     // The order matters: salesScreen() signs the owner in, and placeTableOrder()
                     // needs the token from that.
                     QWidget *root = salesScreen();
                     run(placeTableOrder());
                     return root;
                 },
                 [](QWidget *) {
                     app::pos::PosScreenState *state = g_screen->state();
                     // The screen may have loaded before the table order was placed, so the data
                     // is fetched again. The tab change and the reading of unpaid orders follow
                     // once that has finished.
                     run(state->_fetchPosData());
                     run(state->_handleTabChange(QStringLiteral("tables")));
                     const Json groups = state->_unpaidTableOrders();
                     // Taking the front of an empty array is undefined, so without an unpaid order
                     // the tables view is pictured with nothing selected.
                     if (!groups.empty())
                         state->_selectTableOrder(groups.front());
                 },
                 2500, folder};
    // The scan callback ignores its code, since the shot only needs the sheet to be open.
    list << Shot{QStringLiteral("barcode_sheet"), QSize(1280, 720), salesScreen,
                 [](QWidget *) { app::pos::BarcodeScannerModal::show(g_screen, [](const QString &) {}); }, 2500, folder};
    return list;
});

} // namespace
