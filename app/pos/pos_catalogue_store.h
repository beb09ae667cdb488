#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <memory>

namespace app {
class Database;
class SqlExecutor;
} // namespace app

// The sales screen's local copy of a store's catalogue (categories, products, discounts and their
// product links) in the local database, so the till can sell offline.
namespace app::pos {

// What the copy gives back, rows in stored order; discounts carry their `discount_products` list and
// products their `options` decoded.
struct CachedCatalogue {
    Json categories = Json::array();
    Json products = Json::array();
    Json discounts = Json::array();
};

// The pictures still valid for the new reply: stored product id -> local path, for products whose
// picture address did not change. Files of the others are deleted (only inside `picturesDirectory`).
QHash<QString, QString> keepValidPictures(SqlExecutor &db, const QString &brandId, const Json &replyProducts,
                                          const QString &picturesDirectory);

// Replaces the brand's categories, products, discounts and discount links with the reply's, in the
// caller's transaction.
void replaceCatalogue(SqlExecutor &db, const QString &brandId, const Json &reply,
                      const QHash<QString, QString> &keptPictures);

// The brand's copy; products empty when none is stored.
CachedCatalogue readCatalogue(SqlExecutor &db, const QString &brandId);

// Both steps of a fetch's copy, on the database worker: pictures, then the one transaction.
QCoro::Task<> storeCatalogue(std::shared_ptr<Database> db, QString brandId, std::shared_ptr<const Json> reply,
                             QString picturesDirectory);
QCoro::Task<CachedCatalogue> loadCatalogue(std::shared_ptr<Database> db, QString brandId);

// A decimal as the copy stores it: numbers and number texts as numbers, missing as 0, anything else
// as no value.
Json storedDecimal(const Json &value);

} // namespace app::pos
