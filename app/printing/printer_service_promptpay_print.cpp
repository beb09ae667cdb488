/*
 * Builds the PromptPay QR payload for the amount first and prints nothing if it comes back empty.
 * Otherwise the request fields are written over a copy of the bill, which goes to printReceipt.
 */
#include "app/printing/printer_service.h"

#include <QDebug>

namespace app {

QCoro::Task<bool> PrinterService::printPromptPayReceipt(Json bill, QString brandId, QString promptPayId, double amount)
{
    const QString payload = _generatePromptPayQrData(promptPayId, amount);
    if (payload.isEmpty()) {
        qDebug().noquote() << "[Printer] Invalid PromptPay ID";
        co_return false;
    }
    // A bill that is not an object starts as an empty one, so keys can be set.
    Json copy = bill.is_object() ? bill : Json::object();
    copy["receipt_type"] = "payment_request";
    copy["payment_method"] = "PROMPTPAY";
    copy["promptpay_id"] = promptPayId.toStdString();
    copy["promptpay_qr_data"] = payload.toStdString();
    copy["payable_amount"] = amount;
    copy["total_amount"] = amount;
    co_return co_await printReceipt(std::move(copy), std::move(brandId));
}

} // namespace app
