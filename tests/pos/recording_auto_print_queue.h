#pragma once

// A print queue for the sales screen's tests: keeps every ticket, in order, with its brand id, and counts
// an order as handled once it holds a ticket for it.
#include "app/core/auto_print_queue.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

#include <QList>

#include <utility>

namespace pos_test {

class RecordingAutoPrintQueue : public app::AutoPrintQueue {
public:
    bool isOrderHandled(const QString &brandId, const QString &orderId) override
    {
        for (const auto &[brand, ticket] : _tickets)
            if (brand == brandId && app::jsonText(app::jsonMember(ticket, "order_id")).trimmed() == orderId)
                return true;
        return false;
    }
    QCoro::Task<> enqueueReceipt(QString brandId, Json ticket) override
    {
        _tickets.append({brandId, std::move(ticket)});
        co_return;
    }

    const QList<std::pair<QString, Json>> &tickets() const { return _tickets; }
    void clear() { _tickets.clear(); }

private:
    QList<std::pair<QString, Json>> _tickets;
};

} // namespace pos_test
