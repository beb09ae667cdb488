// Checkout of the sales screen: the pay button, the paid sale stored on the terminal, its receipt, and
// the table's checkout on the back end; and every print started from the screen.
#include "app/pos/pos_screen_state.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/open_payment.h"
#include "app/data/database_helper.h"
#include "app/data/closed_orders.h"
#include "app/data/payment_repository.h"
#include "app/pos/payment_records.h"
#include "app/pos/pos_style.h"
#include "app/pos/server_order.h"
#include "app/printing/printer_service.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

namespace app::pos {

namespace {

// Passed to both back-end posts that follow a table sale. _storePaidSale awaits neither, so a slow
// server holds up no checkout.
constexpr auto kBackgroundTimeout = std::chrono::seconds(15);

// Fixed two decimals with no digit grouping, for the checkout log lines: 1234.5 becomes "1234.50".
QString amountText(double amount)
{
    return QString::number(amount, 'f', 2);
}

// Takes its rows by value because a coroutine can suspend after the caller's temporaries are gone.
// The repository is a local of the same coroutine, so it lives until the save has finished or
// thrown.
QCoro::Task<> storeWithRepository(Json items, Json order, Json payment, Json sync)
{
    PaymentRepository repository(DatabaseHelper::instance());
    co_await repository.savePaymentToLocal(std::move(items), std::move(order), std::move(payment), std::move(sync));
}

QCoro::Task<bool> printWithService(Json receipt, QString brandId)
{
    co_return co_await PrinterService::printReceipt(std::move(receipt), std::move(brandId));
}

// The reply may be an object with a "token" member or the bare token itself. An empty or blank
// token throws instead of being returned, so _notifyOrderPaid ends in its catch and posts nothing.
QCoro::Task<QString> devicePushToken()
{
    const engine::MethodChannel messaging(QString::fromLatin1(plugins::channels::kFirebaseMessaging));
    QString method = QStringLiteral("Messaging#getToken");
    const Json reply = co_await messaging.invokeMethod(std::move(method));
    const QString token = jsonText(reply.is_object() ? jsonMember(reply, "token") : reply).trimmed();
    if (token.isEmpty())
        throw std::runtime_error("no push-messaging token");
    co_return token;
}

// Held while the PromptPay dialog is open, and until the payment it confirmed is stored.
QCoro::Task<> heldWhileOpen(OpenPayment payment, QCoro::Task<> dialog)
{
    // The payment parameter is never read: its lifetime in this coroutine is the hold, and it ends
    // when the dialog's task returns or throws.
    co_await std::move(dialog);
}

// Either spelling of the flag counts, but only as a JSON boolean: the number 1 or the text "true"
// does not make a kitchen ticket.
bool isKitchenTicket(const Json &map)
{
    for (const char *key : {"is_kitchen_ticket", "isKitchenTicket"}) {
        const Json &flag = jsonMember(map, key);
        if (flag.is_boolean() && flag.get<bool>())
            return true;
    }
    return false;
}

} // namespace

// Hands out a mutable reference to one shared set of functions, filled by position: save, print,
// push token, print request. Callers fetch it at the moment of use, so a function replaced here
// takes effect from the next call on, even for a print job built earlier.
PaymentSeams &PosScreenState::paymentSeams()
{
    static PaymentSeams seams{storeWithRepository, printWithService, devicePushToken,
                              PrinterService::printPromptPayReceipt};
    return seams;
}

// The two payment methods run differently. PromptPay opens its dialog and returns at once, and the
// payment happens later in onConfirm; cash waits here for the amount received. Both end in
// _payConfirmed, which copes with a screen destroyed in the meantime.
QCoro::Task<> PosScreenState::_onMainPaymentClick()
{
    const double payable = _payableAmount();
    // Written as a negated comparison so that a NaN total is refused along with zero and negative
    // ones; "payable <= 0" would let NaN through.
    if (!(payable > 0) || _isProcessingPayment || _isSubmittingPayment)
        co_return;
    QPointer<PosScreenState> self(this);
    if (_paymentMethod == QLatin1String("promptpay")) {
        const QString promptPayId = jsonText(jsonMember(_brand, "promptpay_number"));
        if (!isPromptPayIdSet(promptPayId)) {
            reportToast(QStringLiteral("ยังไม่ได้ตั้งค่าเบอร์พร้อมเพย์"), false);
            co_return;
        }
        // Worked out from the bill and the number of people, and used by the dialog and its
        // printed slips only. The stored sale does not use it: onConfirm takes the whole payable
        // amount.
        const double amount = promptPayRequestAmount(payable, _splitPeople);
        // A snapshot from the moment of the press. The print callbacks below hold copies of it, so
        // a slip printed later still shows the bill the dialog was opened for.
        const Json request =
            paymentRequestData(_brand, _selectedTableOrder, _cartItems, totals(), _paperSize, _cashierName);
        if (!_view)
            co_return;
        PosScreenView::PromptPayRequest dialog;
        dialog.promptPayId = promptPayId;
        dialog.amount = amount;
        dialog.people = _splitPeople;
        // What the sale is stored from should the screen go while the dialog is open.
        const std::optional<SaleInput> opened = _saleOnDialogOpen();
        // The whole bill, also when it is split.
        dialog.onConfirm = [self, opened] {
            // A living screen is asked for its total at the moment of confirming, not at opening.
            // Without the screen the total saved in opened is used. The final 0 is never stored,
            // because _payConfirmed stops when it has neither a screen nor a saved sale.
            const double whole = self ? self->_payableAmount() : opened ? opened->totals.payableAmount : 0;
            return _payConfirmed(self, opened, whole);
        };
        // The pattern keeps 0 to 9 only, so "12-34" becomes "1234". asciiDigits has to run first,
        // since any other digit character still present here would be dropped.
        const QString digits = asciiDigits(promptPayId).remove(QRegularExpression(QStringLiteral("[^0-9]")));
        dialog.onPrintWithItems = [self, request, digits, amount]() -> QCoro::Task<> {
            if (self)
                co_await self->_printPaymentRequest(request, digits, amount, false);
        };
        // The QR-only slip goes through the same print path as the full one. It is the same
        // request with its items replaced by an empty array, which leaves the key in place.
        Json qrOnly = request;
        qrOnly["items"] = Json::array();
        dialog.onPrintQrOnly = [self, qrOnly, digits, amount]() -> QCoro::Task<> {
            if (self)
                co_await self->_printPaymentRequest(qrOnly, digits, amount, true);
        };
        // The dialog says whether the failed slip had items, while the failure handler asks
        // whether it was QR only, hence the negation in the last argument.
        dialog.onPrintError = [self, request, qrOnly, digits, amount](bool withItems) -> QCoro::Task<> {
            if (!self)
                co_return;
            Json failed = withItems ? request : qrOnly; // bound first: no temporary inside co_await
            co_await self->_showPaymentRequestFailure(std::move(failed), digits, amount, !withItems);
        };
        // Not awaited: the dialog stays open while the screen goes on.
        heldWhileOpen(OpenPayment(), _view->showPromptPayDialog(std::move(dialog)));
        co_return;
    }
    if (!_view)
        co_return;
    // Nothing takes the till while the cash dialog is open or its sale is being stored.
    const OpenPayment payment;
    // Held while the cash dialog is open, so a second press (or Enter held down) opens no second one.
    _isSubmittingPayment = true;
    // What the sale is stored from should the screen go while the dialog is open.
    std::optional<SaleInput> opened = _saleOnDialogOpen();
    // Stays empty when the dialog yields no amount and also when it throws. In both cases nothing
    // is stored, and the flag is lowered below so the pay button works again.
    std::optional<double> received;
    try {
        received = co_await _view->showCashDialog(_splitPeople, payable);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[CHECKOUT] cash dialog failed:" << error.what();
    }
    // Lowered before the sale is stored; from there on _processPayment raises
    // _isProcessingPayment, which the pay button checks as well. The screen may have been
    // destroyed during the dialog, so its member is touched only through the pointer.
    if (self)
        _isSubmittingPayment = false;
    if (received)
        co_await _payConfirmed(self, std::move(opened), *received);
}

namespace {

// The job owns copies of all it prints, so the failure dialog can be given the same job after the
// first attempt. The print function is looked up on each run, not when the job is built.
PrintJob paymentRequestJob(Json request, QString brandId, QString promptPayId, double amount)
{
    return [request, brandId, promptPayId, amount]() -> QCoro::Task<bool> {
        co_return co_await PosScreenState::paymentSeams().printRequest(request, brandId, promptPayId, amount);
    };
}

QString paymentRequestFailureTitle(bool qrOnly)
{
    return qrOnly ? QStringLiteral("พิมพ์ QR ไม่สำเร็จ") : QStringLiteral("พิมพ์รายการพร้อมเพย์ไม่สำเร็จ");
}

} // namespace

// Prints one PromptPay slip under the loading overlay, then reports by toast on success or by the
// failure dialog otherwise. An attempt can come back unsuccessful only because it has not finished
// yet, and the two cases are told apart below.
QCoro::Task<> PosScreenState::_printPaymentRequest(Json request, QString promptPayId, double amount, bool qrOnly)
{
    QPointer<PosScreenState> self(this);
    const PrintJob job = paymentRequestJob(request, _brandId, promptPayId, amount);
    const PrintAttempt attempt = co_await PrintLoadingOverlay::runPrint(job, _view ? _view->dialogContext() : nullptr);
    // The screen can close while the printer works. From here on members are used, so a destroyed
    // or unmounted screen ends the routine without any message.
    if (!self || !mounted())
        co_return;
    if (attempt.success) {
        reportToast(qrOnly ? QStringLiteral("พิมพ์แค่ QR สำเร็จ") : QStringLiteral("พิมพ์ใบพร้อมรายการสำเร็จ"), true);
        co_return;
    }
    if (_view) {
        // Only an unfinished print passes its future on, which lets the failure dialog follow the
        // running attempt. A print that finished and failed passes nothing.
        std::optional<PrintResult> pending;
        if (!attempt.isCompleted)
            pending = attempt.future;
        co_await _view->showPrinterFailure(_brandId, job, paymentRequestFailureTitle(qrOnly), pending);
    }
}

// Makes no print attempt of its own: it goes straight to the failure dialog with a new job, and
// with no pending result because there is no attempt here to follow.
QCoro::Task<> PosScreenState::_showPaymentRequestFailure(Json request, QString promptPayId, double amount, bool qrOnly)
{
    if (!_view || !mounted())
        co_return;
    const PrintJob job = paymentRequestJob(std::move(request), _brandId, std::move(promptPayId), amount);
    co_await _view->showPrinterFailure(_brandId, job, paymentRequestFailureTitle(qrOnly), std::nullopt);
}

// Copies what a sale needs out of the screen, so that storing it can finish after the screen is
// gone. The amount received, the sale time and the payment id are not set here; they are filled in
// on the way to the save. It changes nothing on the screen, which is why a walk-in without an id
// is returned with an empty one.
SaleInput PosScreenState::_saleOnScreen() const
{
    SaleInput sale;
    sale.brandId = _brandId;
    sale.paymentMethod = _paymentMethod;
    sale.totals = totals();
    sale.splitPeople = _splitPeople;
    sale.brand = _brand;
    sale.taxId = _taxId;
    sale.cashierName = _cashierName;
    sale.paperSize = _paperSize;
    // The session store's copy, not the keychain: a sale neither waits on it nor loses its cashier to a
    // locked one.
    std::optional<QString> cashier = StorageService::signedInUserId();
    sale.cashierId = cashier ? cashier : _currentUserUuidOrNull();

    const Json group = _selectedTableOrder.is_object() ? _selectedTableOrder : Json();
    if (group.is_object()) {
        sale.tableGroup = group;
        sale.sourceOrderIds = _sourceOrderIdsFor(group);
        const std::optional<QString> groupId = nonEmptyText(jsonMember(group, "id"));
        // The first source order wins, then the group's own id, then a fresh one. Sources A and B
        // in group G give A; no sources give G; a group without an id gets a new uuid.
        sale.orderId = !sale.sourceOrderIds.isEmpty() ? sale.sourceOrderIds.first()
                       : groupId                      ? *groupId
                                                      : newUuid();
        sale.usedTokens = _usedTableTokensForOrder(group);
        sale.nextTokens = _nextTableTokensAfterPayment(group);
    } else {
        // A walk-in carries its cart and cancelled lines and leaves tableGroup unset;
        // _resetAfterPayment later tells the two kinds of sale apart by whether the group is an
        // object.
        sale.cartItems = _cartItems;
        sale.cancelledCartItems = _cancelledCartItems;
        sale.orderId = _walkInOrderId.value_or(QString());
    }
    return sale;
}

// Turns a throw into an empty result so that the payment dialog still opens. The lack of a copy
// matters only if the screen then goes before the payment is confirmed.
std::optional<SaleInput> PosScreenState::_saleOnDialogOpen() const
{
    try {
        return _saleOnScreen();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[CHECKOUT] the sale on screen cannot be read as its dialog opens:" << error.what();
        return std::nullopt;
    }
}

// Decides what the confirmed payment is stored from. With the screen alive, opened is ignored and
// _processPayment reads the sale afresh; with the screen gone, the copy taken at opening is all
// there is. The arguments are taken by value so that they last across the awaits.
QCoro::Task<> PosScreenState::_payConfirmed(QPointer<PosScreenState> screen, std::optional<SaleInput> opened,
                                            double receivedAmount)
{
    if (screen) {
        co_await screen->_processPayment(receivedAmount);
        co_return;
    }
    if (!opened) {
        qWarning().noquote() << "[CHECKOUT] the sales screen went while its payment dialog was open, and its sale "
                                "could not be read: nothing stored";
        co_return;
    }
    // The cashier has taken the money: the sale is kept as its dialog showed it.
    qWarning().noquote() << "[CHECKOUT] the sales screen went while its payment dialog was open: the sale is stored "
                            "as the dialog showed it";
    // The amount received is known only once the dialog is confirmed, so the copy made at opening
    // lacks it. The null screen passed next means no toast, no receipt dialog and no cart to
    // reset.
    opened->receivedAmount = receivedAmount;
    co_await _storePaidSale(std::move(*opened), nullptr);
}

namespace {

void logPaymentFailure(const std::exception &error)
{
    qDebug().noquote() << "❌❌❌ [CRITICAL ERROR] การชำระเงินล้มเหลว!";
    qDebug().noquote() << "Error: " + QString::fromUtf8(error.what());
    qDebug().noquote() << "StackTrace: (not available)";
}

// The receipt of a sale whose screen has gone prints all the same, with no overlay and no dialog to tell
// of a failure; the receipt history prints it again.
QCoro::Task<> printWithoutScreen(Json receipt, QString brandId)
{
    // Remains false when the print throws, so a refused print and a failed one both reach the
    // warning at the end.
    bool printed = false;
    try {
        printed = co_await PosScreenState::paymentSeams().print(std::move(receipt), std::move(brandId));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINTER] receipt print failed:" << error.what();
    }
    if (!printed)
        qWarning().noquote() << "[PRINTER] the receipt of a sale whose screen had gone did not print";
}

} // namespace

// Payment with the screen still there: it guards against a second run, reads the sale, settles a
// walk-in's order id and passes everything to _storePaidSale. The busy flag stays up through the
// whole save.
QCoro::Task<> PosScreenState::_processPayment(double receivedAmount)
{
    if (_isProcessingPayment)
        co_return;
    QPointer<PosScreenState> self(this);
    _isProcessingPayment = true;
    // Lowers the flag on every way out, early returns and exceptions included. It holds a guarded
    // pointer because the screen may be destroyed while the save is suspended, and writing to the
    // member would then touch freed memory.
    struct ClearFlag {
        QPointer<PosScreenState> state;
        ~ClearFlag()
        {
            if (state)
                state->_isProcessingPayment = false;
        }
    } clearFlag{self};

    SaleInput sale;
    try {
        sale = _saleOnScreen();
        // The new id is kept in _walkInOrderId, not just in the sale. If the save fails, the next
        // press pays under the same order id instead of making another one; a successful sale
        // clears it in _resetAfterPayment.
        if (!sale.isTableSale() && sale.orderId.isEmpty()) {
            setState([this] { _walkInOrderId = newUuid(); });
            sale.orderId = _walkInOrderId.value_or(newUuid());
        }
    } catch (const std::exception &error) {
        logPaymentFailure(error);
        reportToast(QStringLiteral("บันทึกการชำระเงินล้มเหลว: ") + QString::fromUtf8(error.what()), false);
        co_return;
    }
    sale.receivedAmount = receivedAmount;
    co_await _storePaidSale(std::move(sale), self);
}

// Saves first and does the rest afterwards: nothing is printed, shown or sent to the back end
// until the local save has returned. The screen may be null from the start or vanish during the
// save, so it is tested again before each later use.
QCoro::Task<> PosScreenState::_storePaidSale(SaleInput sale, QPointer<PosScreenState> screen)
{
    // Declared outside the try because the catch needs it to reset the screen after a sale that
    // was already stored.
    const Json group = sale.tableGroup;
    const bool table = sale.isTableSale();
    // Splits the error handling in two. A failure before the save leaves the cart as it is for
    // another try; a failure after it must clear the cart, or the same sale would still be
    // standing there to be paid.
    bool stored = false;
    try {
        sale.saleTime = nowIsoUtc();
        sale.paymentId = newUuid();
        if (sale.orderId.isEmpty())
            sale.orderId = newUuid();
        // A stored sale's order id never pays again: the cart that showed it is reset, and a press that
        // still reaches here is refused rather than stored twice.
        if (ClosedOrders::instance().holdsAny(QStringList{sale.orderId} + sale.sourceOrderIds)) {
            qWarning().noquote() << "[CHECKOUT] order" << sale.orderId << "is already paid; nothing stored";
            if (screen)
                screen->reportToast(QStringLiteral("ออเดอร์นี้ชำระเงินหรือยกเลิกไปแล้ว ไม่รับชำระซ้ำ"), false);
            co_return;
        }

        const QString label = saleTableLabel(group);
        // Used for the log line only; the rows, the receipt and the checkout body are all built
        // from the sale itself.
        const double change = changeAmount(sale.paymentMethod, sale.receivedAmount, sale.totals.payableAmount);
        qDebug().noquote() << "========================================";
        qDebug().noquote() << "🚀 [CHECKOUT] 1. เริ่มกระบวนการคิดเงิน...";
        qDebug().noquote() << "💰 ยอดสุทธิ: " + amountText(sale.totals.payableAmount) + " | รับเงิน: " +
                                  amountText(sale.receivedAmount) + " | วิธีจ่าย: " + sale.paymentMethod;
        qDebug().noquote() << "💵 [CHECKOUT] 2. คำนวณเงินทอน: " + amountText(change);
        qDebug().noquote() << "🍽️ [CHECKOUT] 3. ข้อมูลบิล -> Type: " + QString(table ? "table" : "pos") +
                                  " | โต๊ะ: " + label + " | Order ID: " + sale.orderId;
        if (table)
            // Table tokens are ordering credentials: counted, never written out.
            qDebug().noquote() << QStringLiteral("[CHECKOUT] Used table tokens: %1 | Remaining after pay: %2")
                                      .arg(sale.usedTokens.size())
                                      .arg(sale.nextTokens.size());

        // Built once and used for both the saved rows and the receipt, so the two list the same
        // items.
        const Json items = itemsToSave(sale);
        qDebug().noquote() << "📦 [CHECKOUT] 4. เตรียม Item ลงฐานข้อมูลจำนวน: " + QString::number(items.size()) +
                                  " รายการ";
        qDebug().noquote() << "💾 [SQLITE] 5. เริ่มบันทึกลง SQLite & Sync Queue...";
        co_await paymentSeams().save(items, orderRow(sale), paymentRecord(sale), paymentSyncPayload(sale));
        // Set directly after the save, ahead of anything else that can throw, so that the catch
        // never reports a stored sale as lost.
        stored = true;
        qDebug().noquote() << "✅ [SQLITE] บันทึกลงเครื่องสำเร็จ!";

        // Shared between the print job, the receipt dialog and its reprint callback, so all of
        // them work on one map and it outlives this coroutine.
        auto receipt = std::make_shared<Json>(receiptData(sale, items));
        qDebug().noquote() << "🖨️ [PRINTER] กำลังสั่งพิมพ์ใบเสร็จ...";
        // Neither print is awaited, so the receipt dialog opens while the printer is still busy.
        // The branch without a screen gets its own copy, as no dialog will change the map there.
        if (screen && screen->mounted())
            screen->_printReceiptFromPos(receipt);
        else
            printWithoutScreen(*receipt, sale.brandId);

        const QStringList nextTokens = sale.nextTokens;
        // With a view, the reset waits until the cashier closes the receipt. A screen that has no
        // view or is no longer mounted is reset at once, since no dialog would ever do it. A
        // destroyed screen needs no reset.
        if (screen && screen->mounted() && screen->_view) {
            qDebug().noquote() << "🧾 [UI] 6. เปิด Modal ใบเสร็จ...";
            auto onClose = [screen, group, nextTokens] {
                if (!screen)
                    return;
                screen->_resetAfterPayment(group, nextTokens);
                screen->_fetchPosData();
            };
            // Passes true for showSuccess because the cashier asked for this print: it confirms
            // with a toast and says so when another print is still running.
            auto onPrint = [screen, receipt]() -> QCoro::Task<> {
                if (screen)
                    co_await screen->_printReceiptFromPos(receipt, true);
            };
            // Marks that the open receipt belongs to a table sale; _resetAfterPayment lowers it
            // again when the dialog closes.
            screen->_tablePaidOnReceipt = table;
            screen->_view->showCompletedReceipt(receipt, onClose, onPrint);
        } else if (screen) {
            screen->_resetAfterPayment(group, nextTokens);
        }

        // Only table sales with a brand go on to the back end from here; a walk-in is finished
        // once it is saved and its receipt is under way.
        if (table && !sale.brandId.isEmpty()) {
            // The checkout covers all source orders, or the sale's own order if there are none.
            // The first id is passed separately just to name the order in the log: sources A and B
            // are both in the list and logged as A.
            const QStringList orderIds = sale.sourceOrderIds.isEmpty() ? QStringList{sale.orderId} : sale.sourceOrderIds;
            qDebug().noquote() << "☁️ [BACKGROUND] 7. เริ่มยิง API ล้างโต๊ะขึ้น Cloud...";
            // Both calls run on unawaited and catch their own exceptions, so a network failure
            // cannot reach the catch below and be shown as a receipt problem.
            _postTableCheckout(checkoutBody(sale, orderIds), orderIds.first());
            _notifyOrderPaid(sale.brandId, label);
        }
        qDebug().noquote() << "========================================";
    } catch (const std::exception &error) {
        logPaymentFailure(error);
        if (!screen)
            co_return;
        if (stored) {
            // The sale is stored and will upload: it is done, whatever failed after it.
            screen->_resetAfterPayment(group, sale.nextTokens);
            screen->reportToast(QStringLiteral("บันทึกการขายแล้ว แต่แสดงใบเสร็จไม่สำเร็จ: ") +
                                    QString::fromUtf8(error.what()),
                                false);
        } else {
            screen->reportToast(QStringLiteral("บันทึกการชำระเงินล้มเหลว: ") + QString::fromUtf8(error.what()), false);
        }
    }
}

// Prepares the screen for the next customer. A null group means a walk-in, whose cart is emptied;
// otherwise the table is deselected and its row is brought up to date locally, without waiting for
// the server.
void PosScreenState::_resetAfterPayment(const Json &group, const QStringList &nextTokens)
{
    _tablePaidOnReceipt = false;
    setState([&] {
        // The order id has to go with the cart. If it stayed, the next walk-in would be sold under
        // an id that is already paid, and _storePaidSale would refuse it.
        if (!group.is_object()) {
            _cartItems = Json::array();
            _cancelledCartItems = Json::array();
            _walkInOrderId.reset();
        } else {
            _selectedTableOrder = Json();
            const Json &tableId = jsonMember(group, "table_id");
            // Without a table id, new tokens or a table list the rows are left as they are, status
            // included. The selection above is cleared in any case.
            if (!tableId.is_null() && !nextTokens.isEmpty() && _tables.is_array()) {
                Json tokens = Json::array();
                for (const QString &token : nextTokens)
                    tokens.push_back(token.toStdString());
                for (Json &tableRow : _tables) {
                    if (!tableRow.is_object() || !sameId(jsonMember(tableRow, "id"), tableId))
                        continue;
                    // The single field gets the first token and the list gets them all: with t1
                    // and t2 left, access_token is t1 and access_tokens holds both.
                    tableRow["access_token"] = nextTokens.first().toStdString();
                    tableRow["access_tokens"] = tokens;
                    tableRow["status"] = "available";
                }
            }
        }
        // Applies to both kinds of sale; otherwise the next bill would open already divided among
        // the last customer's party.
        _splitPeople = 1;
    });
}

// Owns its body and order id because the caller does not wait for it. By now the sale is stored
// locally, so a refusal or a network error is written to the log and the cashier sees nothing.
QCoro::Task<> PosScreenState::_postTableCheckout(Json body, QString orderId)
{
    try {
        QString url = ApiService::baseUrl() + QStringLiteral("/pos/checkout");
        const HttpResponse response = co_await ApiService::postAuth(std::move(url), std::move(body), kBackgroundTimeout);
        // Exactly 200 counts as success; any other status, 201 included, is logged as a failure
        // with at most the first 500 bytes of the reply.
        if (response.statusCode == 200)
            qDebug().noquote() << "✅ [BACKGROUND] เคลียร์ออเดอร์ " + orderId + " & อัปเดต Token โต๊ะ สำเร็จ!";
        else
            qDebug().noquote() << "❌ [BACKGROUND ERROR] API Checkout " + orderId + " ล้มเหลว: " +
                                      QString::fromUtf8(response.body.left(500));
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ [BACKGROUND ERROR] ยิงอัปเดต Cloud ล้มเหลว: " + QString::fromUtf8(error.what());
    }
}

// Tells the brand's other devices that the table has paid. This device's push token is fetched
// first because the notification body is built with it; if that throws, no request is sent.
QCoro::Task<> PosScreenState::_notifyOrderPaid(QString brandId, QString tableLabel)
{
    try {
        const QString token = co_await paymentSeams().pushToken();
        qDebug().noquote() << "📣 [FCM] กำลังยิงแจ้งเตือนไปบอกเครื่องอื่นว่าคิดเงินแล้ว...";
        QString url = ApiService::baseUrl() + QStringLiteral("/send-notification");
        const HttpResponse response =
            co_await ApiService::postAuth(std::move(url), paidNotificationBody(brandId, tableLabel, token), kBackgroundTimeout);
        if (response.statusCode == 200)
            qDebug().noquote() << "✅ [FCM] ยิงแจ้งเตือน ORDER_PAID ไปยังเครื่องอื่นสำเร็จ!";
        else
            qDebug().noquote() << "❌ [FCM ERROR] ยิง FCM พลาด (Status: " + QString::number(response.statusCode) + ")";
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ [FCM ERROR] Network Error: " + QString::fromUtf8(error.what());
    }
}

// The one way receipts and kitchen tickets are printed from this screen, one at a time. The result
// is true only when the first attempt succeeded.
QCoro::Task<bool> PosScreenState::_printReceiptFromPos(std::shared_ptr<Json> receipt, bool showSuccess)
{
    if (!mounted())
        co_return false;
    // A print asked for by the cashier gets a notice that the printer is busy; one started by the
    // program just returns false.
    if (_isPrinting) {
        if (showSuccess && _view)
            _view->showTopNotification(PosColors::noticeError.rgba(), PosIcons::hourglassTop,
                                       QStringLiteral("กำลังพิมพ์อยู่ กรุณารอสักครู่"));
        co_return false;
    }
    QPointer<PosScreenState> self(this);
    _isPrinting = true;
    const QString brandId = _brandId;
    // The job prints the map as it is when the job runs, so a reprint carries what the dialog wrote.
    PrintJob job = [receipt, brandId]() -> QCoro::Task<bool> {
        co_return co_await paymentSeams().print(*receipt, brandId);
    };
    PrintAttempt attempt;
    try {
        attempt = co_await PrintLoadingOverlay::runPrint(job, _view ? _view->dialogContext() : nullptr);
    } catch (const std::exception &error) {
        qWarning().noquote() << "POS print receipt failed: " + QString::fromUtf8(error.what());
        // A throw is turned into a finished, failed attempt, so it takes the same path as a
        // refused print: the flag is cleared and the failure dialog opens.
        attempt = PrintAttempt::completed(false, PrintResult::ready(false));
    }
    if (!self)
        co_return attempt.success;
    // An attempt that is still running keeps the flag up until its future finishes, so no second
    // print starts alongside it. This comes before the mounted check, otherwise a print ending on
    // an unmounted screen would leave the flag up.
    if (attempt.isCompleted)
        _isPrinting = false;
    else
        attempt.future.onFinished(this, [this](bool) { _isPrinting = false; });
    if (!mounted())
        co_return attempt.success;
    if (attempt.success) {
        if (showSuccess)
            reportToast(QStringLiteral("พิมพ์ใบเสร็จสำเร็จ"), true);
        co_return true;
    }
    if (_view) {
        std::optional<PrintResult> pending;
        if (!attempt.isCompleted)
            pending = attempt.future;
        // Kitchen tickets share this path with receipts, so the title is chosen by the flag in the
        // map being printed.
        const QString title = isKitchenTicket(*receipt) ? QStringLiteral("พิมพ์ออเดอร์ครัวไม่สำเร็จ")
                                                        : QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ");
        co_await _view->showPrinterFailure(_brandId, job, title, pending);
    }
    // False even if a retry from the failure dialog printed: the caller learns only about the
    // first attempt and shows no success toast of its own.
    co_return false;
}

// Prints what is on screen for the kitchen without paying for it: the selected table's order
// lines, or else the walk-in cart. Nothing is printed when no line is left after filtering.
QCoro::Task<> PosScreenState::_printCurrentKitchenOrder()
{
    const bool table = _selectedTableOrder.is_object();
    const Json source = table ? jsonMember(_selectedTableOrder, "order_items") : _cartItems;
    // Cancelled lines are taken out before the ticket is built, as are entries that are not
    // objects.
    Json live = Json::array();
    if (source.is_array())
        for (const Json &line : source)
            if (line.is_object() && !isCancelledItem(line))
                live.push_back(line);
    const Json items = kitchenTicketItems(live, TicketItemRule::A);
    if (!items.is_array() || items.empty())
        co_return;
    QString orderId;
    if (!table) {
        orderId = _walkInOrderId.value_or(QString());
    } else {
        const QStringList ids = _sourceOrderIdsFor(_selectedTableOrder);
        // A table with several source orders shows them all, for example "A, B"; without any, the
        // group's own id is used.
        orderId = ids.isEmpty() ? jsonText(jsonMember(_selectedTableOrder, "id")) : ids.join(QStringLiteral(", "));
    }
    // A walk-in has no order id before it is paid, so the current time in milliseconds stands on
    // the ticket. It is not kept in _walkInOrderId, and payment still creates its own id.
    if (orderId.isEmpty())
        orderId = QString::number(QDateTime::currentMSecsSinceEpoch());
    const std::optional<QString> label = table ? nonEmptyText(jsonMember(_selectedTableOrder, "table_label")) : std::nullopt;

    auto ticket = std::make_shared<Json>(Json::object());
    (*ticket)["brand_name"] = receiptBrandName(_brand).toStdString();
    (*ticket)["table_label"] = label.value_or(QStringLiteral("Walk-in")).toStdString();
    (*ticket)["order_id"] = orderId.toStdString();
    (*ticket)["items"] = items;
    (*ticket)["total_amount"] = _rawTotal();
    (*ticket)["is_kitchen_ticket"] = true;
    (*ticket)["paper_size"] = _paperSize.toStdString();
    QPointer<PosScreenState> self(this);
    // showSuccess is left off because that toast speaks of a receipt; the kitchen wording is shown
    // below instead.
    const bool printed = co_await _printReceiptFromPos(ticket);
    if (self && printed && mounted())
        reportToast(QStringLiteral("พิมพ์ออเดอร์ครัวสำเร็จ"), true);
}

} // namespace app::pos
