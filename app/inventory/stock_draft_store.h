#pragma once

#include "app/data/sql_executor.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The product stock drafts of one store in the local database: receiving lines (`stock_drafts`, one per
// product) and adjustment lines (`stock_adjustment_drafts`, one per product and type). Rows carry the
// store they were counted for; rows of another store, and older rows without one, are never read, changed
// or uploaded here, and are kept.
class StockDraftStore {
public:
    explicit StockDraftStore(QString brandId) : _brandId(std::move(brandId)) {}

    const QString &brandId() const { return _brandId; }

    // Makes both tables and their store column exist (column check, as the other tables have).
    static QCoro::Task<> ensureTables();

    // A product of this store's local catalogue copy by exact barcode or SKU; with namePrefix also by the
    // beginning of its name ("%" and "_" in the code match themselves).
    QCoro::Task<std::optional<Json>> findProduct(QString code, bool namePrefix);

    QCoro::Task<SqlRows> receiveDrafts();
    // Adds a signed count to the product's line; a line that reaches 0 or below goes, a minus count
    // without a line writes nothing.
    QCoro::Task<> addReceiveCount(Json product, int qty);
    QCoro::Task<> removeReceiveDraft(QString id);

    QCoro::Task<SqlRows> adjustmentDrafts();
    // `qty` carries the sign of the type; a line that nets to 0 goes.
    QCoro::Task<> addAdjustment(Json product, int qty, QString type);
    QCoro::Task<> removeAdjustmentDraft(QString id);

    // After an accepted upload: takes the uploaded counts off their lines and removes the lines left at
    // nothing, so what was counted while the upload ran stays.
    QCoro::Task<> settleUploaded(bool adjustments, std::vector<Json> uploaded);

    // The product id a draft line is kept under.
    static QString productKey(const Json &product);

    // LIKE text for "starts with `code`", with "\" as escape character.
    static QString likePrefix(const QString &code);

private:
    QString _brandId;
};

} // namespace app
