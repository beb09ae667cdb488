// The held-bill, cancellation and table-action dialogs a sales screen opens by default, over its
// dialogContext().
#include "app/pos/pos_screen_view.h"

#include "app/pos/pos_bill_dialogs.h"
#include "app/pos/pos_style.h"

namespace app::pos {

namespace {

// Common path of the four yes/no questions below. Without a widget to open over it answers false,
// so callers see the same result as when the cashier refuses.
QCoro::Task<bool> confirm(QWidget *context, PosConfirmSpec spec)
{
    if (!context)
        co_return false;
    co_return co_await PosConfirmDialog::show(context, std::move(spec));
}

} // namespace

QCoro::Task<bool> PosScreenView::confirmCancelOrder()
{
    PosConfirmSpec spec;
    spec.icon = PosIcons::cancel;
    spec.title = QStringLiteral("ยืนยันยกเลิกออเดอร์");
    spec.subtitle = QStringLiteral("การยกเลิกจะถูกบันทึกในระบบ");
    spec.text = QStringLiteral("คุณต้องการยกเลิกออเดอร์นี้ใช่หรือไม่?");
    spec.refuse = QStringLiteral("ไม่");
    spec.confirm = QStringLiteral("ใช่, ยกเลิกออเดอร์");
    spec.plainRefuse = true;
    // dialogContext() is virtual and is asked on each call, so a screen that overrides it decides
    // at that moment which widget the dialog opens over.
    co_return co_await confirm(dialogContext(), std::move(spec));
}

QCoro::Task<bool> PosScreenView::confirmCancelTableItem(QString name)
{
    PosConfirmSpec spec;
    spec.icon = PosIcons::deleteOutline;
    spec.title = QStringLiteral("ยืนยันยกเลิกรายการ");
    spec.text = QStringLiteral("ต้องการยกเลิก ") + name + QStringLiteral(" จากโต๊ะใช่ไหม?");
    // Both button texts begin with the same Thai word for cancel: this one backs out and keeps the
    // item, the longer one below cancels the item. Swapping them would reverse the meaning of the
    // answer.
    spec.refuse = QStringLiteral("ยกเลิก");
    spec.confirm = QStringLiteral("ยกเลิกรายการ");
    co_return co_await confirm(dialogContext(), std::move(spec));
}

QCoro::Task<bool> PosScreenView::confirmRemoveWalkInItem(QString name)
{
    PosConfirmSpec spec;
    spec.icon = PosIcons::deleteOutline;
    spec.title = QStringLiteral("ยืนยันลบสินค้า");
    spec.text = QStringLiteral("ต้องการลบ ") + name + QStringLiteral(" ออกจากรายการใช่ไหม?");
    spec.refuse = QStringLiteral("ยกเลิก");
    spec.confirm = QStringLiteral("ลบสินค้า");
    co_return co_await confirm(dialogContext(), std::move(spec));
}

QCoro::Task<bool> PosScreenView::confirmDeletePausedBill(QString label)
{
    PosConfirmSpec spec;
    spec.icon = PosIcons::deleteOutline;
    spec.title = QStringLiteral("ลบบิลที่พักไว้");
    // The label is put between quotation marks, so a bill labelled A1 is asked about as "A1" and
    // stands apart from the sentence around it.
    spec.text = QStringLiteral("ต้องการลบบิล \"") + label + QStringLiteral("\" หรือไม่?");
    spec.refuse = QStringLiteral("ยกเลิก");
    spec.confirm = QStringLiteral("ลบ");
    co_return co_await confirm(dialogContext(), std::move(spec));
}

QCoro::Task<std::optional<int>> PosScreenView::askHeldBillAction(int billCount, QString label)
{
    QWidget *context = dialogContext();
    // None stands for no choice here, which keeps it apart from the actions 1 and 2.
    if (!context)
        co_return std::nullopt;
    co_return co_await HeldBillChoiceDialog::show(context, billCount, std::move(label));
}

QCoro::Task<std::optional<Json>> PosScreenView::showPausedBillList(Json bills, bool merge,
                                                                   std::function<QCoro::Task<bool>(Json)> onDelete)
{
    QWidget *context = dialogContext();
    if (!context)
        co_return std::nullopt;
    // The delete callback travels into the dialog, so a bill can be deleted while the list is
    // still open; the awaited result carries only the bill that was picked.
    co_return co_await PausedBillListDialog::show(context, std::move(bills), merge, std::move(onDelete));
}

QCoro::Task<std::optional<Json>> PosScreenView::showTableActionDialog(QString action, Json candidates)
{
    QWidget *context = dialogContext();
    if (!context)
        co_return std::nullopt;
    // The candidates are offered as given; nothing is filtered here, so the caller must leave out
    // tables that cannot be a target.
    co_return co_await TableActionDialog::show(context, std::move(action), std::move(candidates));
}

} // namespace app::pos
