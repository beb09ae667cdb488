#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <utility>

namespace app {

// The hand-off of kitchen tickets of customers' orders to the automatic print queue. The sales screen
// asks whether an order was already handled and hands over tickets; the printing side installs the real
// queue with setCurrent(). Until then the default queue only records what it was given, and counts an
// order as handled once it holds a ticket for it. UI thread only.
class AutoPrintQueue {
public:
    virtual ~AutoPrintQueue() = default;

    virtual bool isOrderHandled(const QString &brandId, const QString &orderId) = 0;
    virtual QCoro::Task<> enqueueReceipt(QString brandId, Json ticket) = 0;

    static AutoPrintQueue &current();
    // None goes back to the recording queue.
    static void setCurrent(AutoPrintQueue *queue);
};

// The default: keeps every ticket, in order, with its brand id.
class RecordingAutoPrintQueue : public AutoPrintQueue {
public:
    bool isOrderHandled(const QString &brandId, const QString &orderId) override;
    QCoro::Task<> enqueueReceipt(QString brandId, Json ticket) override;

    const QList<std::pair<QString, Json>> &tickets() const { return _tickets; }
    void clear() { _tickets.clear(); }

    static RecordingAutoPrintQueue &instance();

private:
    QList<std::pair<QString, Json>> _tickets;
};

} // namespace app
