/*
 * Runs a reprint through the installed job or, without one, the printer service, and turns a
 * thrown std::exception into a plain false.
 */
#include "app/receipts/receipt_reprint.h"

#include "app/printing/printer_service.h"

#include <QDebug>

namespace app {

namespace {

QCoro::Task<bool> printThroughService(Json receipt, QString brandId, bool isReprint)
{
    co_return co_await PrinterService::printReceipt(std::move(receipt), std::move(brandId), isReprint);
}

ReceiptReprintJob &job()
{
    // One slot for the whole process, built at first use; setJob replaces it for later runs.
    static ReceiptReprintJob current;
    return current;
}

} // namespace

void ReceiptReprint::setJob(ReceiptReprintJob replacement)
{
    job() = std::move(replacement);
}

QCoro::Task<bool> ReceiptReprint::run(Json receipt, QString brandId)
{
    // Awaiting inside the try lets errors raised during printing reach the catch.
    try {
        if (job())
            co_return co_await job()(std::move(receipt), std::move(brandId), true);
        co_return co_await printThroughService(std::move(receipt), std::move(brandId), true);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Receipt history reprint failed:" << error.what();
        co_return false;
    }
}

} // namespace app
