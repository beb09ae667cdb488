// The checkout dialogs a sales screen opens by default, over its dialogContext().
#include "app/pos/pos_screen_view.h"

#include "app/core/currency_helper.h"
#include "app/pos/cash_modal.h"
#include "app/pos/promptpay_modal.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/receipts/completed_receipt_modal.h"

namespace app::pos {

QCoro::Task<std::optional<double>> PosScreenView::showCashDialog(int people, double total)
{
    QWidget *context = dialogContext();
    // None means no payment was entered, which differs from an amount of 0.
    if (!context)
        co_return std::nullopt;
    co_return co_await CashModal::show(context, people, total);
}

QCoro::Task<> PosScreenView::showPromptPayDialog(PromptPayRequest request)
{
    QWidget *context = dialogContext();
    if (!context)
        co_return;
    // The request arrives by value and belongs to this coroutine, so its callbacks can be moved
    // into the options instead of copied. When there is no context the function has already
    // returned and none of them runs.
    PromptPayModal::Options options;
    options.formatAmount = [](double amount) { return CurrencyHelper::format(amount); };
    options.onConfirm = std::move(request.onConfirm);
    options.onPrintQrOnly = std::move(request.onPrintQrOnly);
    options.onPrintWithItems = std::move(request.onPrintWithItems);
    options.onPrintError = std::move(request.onPrintError);
    options.promptPayId = request.promptPayId;
    options.amount = request.amount;
    options.people = request.people;
    co_await PromptPayModal::show(context, std::move(options));
}

void PosScreenView::showCompletedReceipt(std::shared_ptr<Json> receipt, std::function<void()> onClose,
                                         std::function<QCoro::Task<>()> onPrint)
{
    QWidget *context = dialogContext();
    // With no widget the receipt counts as closed at once: onClose still runs, so whatever the
    // caller ties to closing takes place, while onPrint is not called.
    if (!context) {
        if (onClose)
            onClose();
        return;
    }
    // Moving the shared pointer copies no receipt data; the dialog works on the same map as other
    // holders and sees their later changes.
    receipts::CompletedReceiptModal::show(context, std::move(receipt), std::move(onClose), std::move(onPrint));
}

QCoro::Task<> PosScreenView::showPrinterFailure(QString brandId, PrintJob retryJob, QString title,
                                                std::optional<PrintResult> pending)
{
    QWidget *context = dialogContext();
    if (!context)
        co_return;
    co_await PrinterFailureDialog::show(std::move(brandId), context, std::move(retryJob), std::move(title),
                                        std::move(pending));
}

} // namespace app::pos
