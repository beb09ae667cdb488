// The sale's last steps on the demo café's till (subfolder "pos/"): taking cash, the PromptPay QR and the
// completed receipt with its pull-up paper.
#include "tools/screenshots/shots.h"

#include "app/pos/payment_records.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_options.h"
#include "tests/support/await.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace {

using shots::Shot;
using shots::kDemoStore;
using app::pos::PosScreen;

// Sells two products on a till and stops at three different points of the payment. The builder
// till() signs in and stores the new PosScreen in g_till, and the later steps work through that
// pointer instead of searching the root widget. It therefore has to run before them, and each
// build replaces the pointer. addTwoDrinks fills the cart first in all three shots, because the
// amounts and the receipt are taken from the till's state. The cash and PromptPay tasks are kept
// in the globals below so that their dialogs stay open for the picture.
PosScreen *g_till = nullptr;
// The dialogs are awaited by nobody here: their tasks are kept until the next shot.
std::optional<QCoro::Task<std::optional<double>>> g_cash;
// A separate holder is needed because this task has no result, while the cash dialog's task gives
// an optional amount.
std::optional<QCoro::Task<>> g_promptPay;

QWidget *till()
{
    shots::signInDemoOwner();
    return shots::appWith([] {
        g_till = new PosScreen(kDemoStore);
        return g_till;
    });
}

void addTwoDrinks()
{
    // Reads the products the screen already holds, so it needs a till whose product list has
    // loaded. If neither name is found, the cart stays as it was.
    app::pos::PosScreenState *state = g_till->state();
    for (const Json &product : state->_products) {
        const QString name = QString::fromStdString(product.value("name", std::string()));
        // Names are compared exactly. Each add is awaited to its end before the loop goes on, so
        // the cart is complete when this function returns.
        if (name == QStringLiteral("ลาเต้") || name == QStringLiteral("ครัวซองต์เนยสด"))
            testing::await(state->_addToCart(product, QStringLiteral("normal"), std::nullopt));
    }
}

const shots::ShotRegistrar checkoutShots([] {
    QList<Shot> list;
    const QString folder = QStringLiteral("pos");
    list << Shot{QStringLiteral("cash_dialog"), QSize(1280, 720), till,
                 [](QWidget *) {
                     addTwoDrinks();
                     // The payable amount is read after the products are in the cart. The dialog's
                     // task goes into g_cash, where it lives on after this lambda returns.
                     g_cash.emplace(g_till->showCashDialog(1, g_till->state()->_payableAmount()));
                 },
                 2000, folder};
    list << Shot{QStringLiteral("promptpay_dialog"), QSize(1280, 720), till,
                 [](QWidget *) {
                     addTwoDrinks();
                     app::pos::PosScreenView::PromptPayRequest request;
                     request.promptPayId = QStringLiteral("0812345678");
                     request.amount = g_till->state()->_payableAmount();
                     // All three callbacks are coroutines that finish at once, so the dialog has
                     // something to call but nothing is confirmed or printed.
                     request.onConfirm = []() -> QCoro::Task<> { co_return; };
                     request.onPrintQrOnly = []() -> QCoro::Task<> { co_return; };
                     request.onPrintWithItems = []() -> QCoro::Task<> { co_return; };
                     g_promptPay.emplace(g_till->showPromptPayDialog(std::move(request)));
                 },
                 2000, folder};
    list << Shot{QStringLiteral("completed_receipt"), QSize(1280, 720), till,
                 [](QWidget *) {
                     addTwoDrinks();
                     app::pos::PosScreenState *state = g_till->state();
                     app::pos::SaleInput sale;
                     sale.brandId = kDemoStore;
                     // The ids and the sale time are fixed values, so these parts of the receipt
                     // are the same on each run.
                     sale.orderId = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001");
                     sale.paymentId = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000002");
                     sale.saleTime = QStringLiteral("2026-12-14T07:30:00.000Z");
                     sale.paymentMethod = QStringLiteral("cash");
                     sale.receivedAmount = 200;
                     // Totals, cart items and brand come from the same till state, so they
                     // describe the same sale.
                     sale.totals = state->totals();
                     sale.cartItems = state->_cartItems;
                     sale.brand = state->_brand;
                     sale.cashierName = QStringLiteral("สมชาย ใจดี");
                     sale.paperSize = QStringLiteral("80mm");
                     // The sale must be filled in by now, since both the items and the receipt are
                     // derived from it. The shared pointer keeps the receipt data alive beyond
                     // this lambda.
                     auto receipt = std::make_shared<Json>(app::pos::receiptData(sale, app::pos::itemsToSave(sale)));
                     // No sale is sent from here: the screen is shown directly with the receipt,
                     // and the two callbacks do nothing.
                     g_till->showCompletedReceipt(receipt, [] {}, []() -> QCoro::Task<> { co_return; });
                 },
                 2000, folder};
    return list;
});

} // namespace
