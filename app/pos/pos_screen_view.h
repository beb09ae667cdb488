#pragma once

#include "app/printing/print_loading_overlay.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app::pos {

// What the sales screen's state needs of its widgets: notices and the dialogs that complete an item.
// The screen installs itself with PosScreenState::setView(); without a view the notices go nowhere and
// every dialog counts as cancelled. Dialog answers are awaited; the state checks after each one that it
// is still alive.
class PosScreenView {
public:
    virtual ~PosScreenView() = default;

    // The screen's own notice: green for success, red otherwise, 2200 ms, one at a time.
    virtual void showPosToast(const QString &message, bool isSuccess) = 0;
    // The top notice with a colour (ARGB), a Material Icons code point (PosIcons) and a text.
    virtual void showTopNotification(quint32 argb, char16_t icon, const QString &message)
    {
        Q_UNUSED(argb);
        Q_UNUSED(icon);
        showPosToast(message, false);
    }
    virtual void hideTopNotification() {}

    // The options dialog: the note built from the choices, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> showProductOptionsDialog(Json product, Json groups,
                                                                         std::optional<QString> initialNote)
    {
        co_return std::nullopt;
    }
    // The size dialog: "normal", "special" or "jumbo", or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> showVariantDialog(Json product) { co_return std::nullopt; }
    // The toppings dialog on a working copy of a line's toppings: the new list on "บันทึก", else none.
    virtual QCoro::Task<std::optional<Json>> showToppingDialog(Json toppingOptions, Json working)
    {
        co_return std::nullopt;
    }
    // Switching to the catalogue with a table selected: true keeps the table ("โต๊ะเดิม"), false goes
    // back to the walk-in cart ("หน้าร้าน"), none changes nothing.
    virtual QCoro::Task<std::optional<bool>> askKeepTableOnSwitch(Json group) { co_return std::nullopt; }

    // ---- checkout (the defaults open the real dialogs over dialogContext(); pos_screen_view_dialogs.cpp) ----
    // The widget that dialogs, notices and the print overlay open over; none: every dialog counts as
    // cancelled and prints run without an overlay.
    virtual QWidget *dialogContext() { return nullptr; }
    // The cash dialog: the amount received, or none.
    virtual QCoro::Task<std::optional<double>> showCashDialog(int people, double total);
    // The PromptPay dialog, not awaited by the caller; `onConfirm` runs after the cashier confirms.
    struct PromptPayRequest {
        QString promptPayId;
        double amount = 0;
        int people = 1;
        std::function<QCoro::Task<>()> onConfirm;
        std::function<QCoro::Task<>()> onPrintQrOnly;
        std::function<QCoro::Task<>()> onPrintWithItems;
        std::function<QCoro::Task<>(bool withItems)> onPrintError;
    };
    virtual QCoro::Task<> showPromptPayDialog(PromptPayRequest request);
    // The completed-receipt dialog over the shared receipt map; not awaited.
    virtual void showCompletedReceipt(std::shared_ptr<Json> receipt, std::function<void()> onClose,
                                      std::function<QCoro::Task<>()> onPrint);
    // The printer-failure dialog with the failed job for retrying.
    virtual QCoro::Task<> showPrinterFailure(QString brandId, PrintJob retryJob, QString title,
                                             std::optional<PrintResult> pending);

    // ---- held bills, cancellations, table merge and move (pos_screen_view_bills.cpp) ----
    // "ยืนยันยกเลิกออเดอร์": true on "ใช่, ยกเลิกออเดอร์".
    virtual QCoro::Task<bool> confirmCancelOrder();
    // "ยืนยันยกเลิกรายการ" for one item of a table order.
    virtual QCoro::Task<bool> confirmCancelTableItem(QString name);
    // "ยืนยันลบสินค้า" for one walk-in line.
    virtual QCoro::Task<bool> confirmRemoveWalkInItem(QString name);
    // "จัดการบิลพักค้าง" while the cart has lines: 1 holds a new bill, 2 recalls into the cart, none
    // does nothing. `label` names the one held bill when there is one.
    virtual QCoro::Task<std::optional<int>> askHeldBillAction(int billCount, QString label);
    // The list of held bills (merge or recall form): the bill chosen, or none. `onDelete` asks and deletes
    // one bill; when it answers true the list closes.
    virtual QCoro::Task<std::optional<Json>> showPausedBillList(Json bills, bool merge,
                                                                std::function<QCoro::Task<bool>(Json)> onDelete);
    // "ลบบิลที่พักไว้": true on "ลบ".
    virtual QCoro::Task<bool> confirmDeletePausedBill(QString label);
    // The target table of a merge or move ("merge", "move"), or none.
    virtual QCoro::Task<std::optional<Json>> showTableActionDialog(QString action, Json candidates);
};

} // namespace app::pos
