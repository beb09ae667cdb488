#include "app/core/auto_print_queue.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

namespace app {

namespace {
AutoPrintQueue *installed = nullptr;
}

AutoPrintQueue &AutoPrintQueue::current()
{
    return installed ? *installed : RecordingAutoPrintQueue::instance();
}

void AutoPrintQueue::setCurrent(AutoPrintQueue *queue)
{
    installed = queue;
}

RecordingAutoPrintQueue &RecordingAutoPrintQueue::instance()
{
    static RecordingAutoPrintQueue queue;
    return queue;
}

bool RecordingAutoPrintQueue::isOrderHandled(const QString &brandId, const QString &orderId)
{
    for (const auto &[brand, ticket] : _tickets) {
        if (brand == brandId && jsonText(jsonMember(ticket, "order_id")).trimmed() == orderId)
            return true;
    }
    return false;
}

QCoro::Task<> RecordingAutoPrintQueue::enqueueReceipt(QString brandId, Json ticket)
{
    _tickets.append({brandId, std::move(ticket)});
    co_return;
}

} // namespace app
