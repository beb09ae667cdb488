#pragma once

#include "app/data/sql_executor.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

namespace app {

// The product stock calls of the back end. Each throws InventoryError with the message its screen shows.
class StockApi {
public:
    // The whole reply of "/stock/overview" (stats and recentTransactions at the top level).
    static QCoro::Task<Json> overview();
    // The items of "/stock/list".
    static QCoro::Task<std::vector<Json>> balance();
    // The transactions of "/stock/history".
    static QCoro::Task<std::vector<Json>> history();
    // One receipt of all drafts to "/stock/receive".
    static QCoro::Task<> receive(QString brandId, QString refNo, SqlRows drafts);
    // One adjustment of all drafts to "/stock/adjust"; a blank reference gets a generated one.
    static QCoro::Task<> adjust(QString brandId, QString refNo, SqlRows drafts);

    static Json receiveBody(const QString &brandId, const QString &refNo, const SqlRows &drafts);
    static Json adjustBody(const QString &brandId, const QString &refNo, const SqlRows &drafts, qint64 nowMs);
};

// Where relative product pictures live: PLATTERA_IMAGE_BASE_URL, without a trailing "/"; "" when unset.
QString productImageBase();

} // namespace app
