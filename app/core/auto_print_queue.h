#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// The hand-off of kitchen tickets of customers' orders to the automatic print queue. The sales screen
// asks whether an order was already handled and hands over tickets; the application installs the
// printing side's AutoPrintService with setCurrent(). UI thread only.
class AutoPrintQueue {
public:
    virtual ~AutoPrintQueue() = default;

    virtual bool isOrderHandled(const QString &brandId, const QString &orderId) = 0;
    virtual QCoro::Task<> enqueueReceipt(QString brandId, Json ticket) = 0;

    // The installed queue; before one is installed, a queue that takes nothing and logs what it dropped.
    static AutoPrintQueue &current();
    static void setCurrent(AutoPrintQueue *queue);
};

} // namespace app
