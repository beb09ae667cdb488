#pragma once

#include "app/data/sql_executor.h"
#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {
class Database;
} // namespace app

// The sales screen's local copy of a store's catalogue (categories, products, discounts and their
// product links) in the local database, so the till can sell offline.
//
// A refresh writes only what changed: each part of a reply has a digest, the copy keeps the digests it
// was written from, and a part whose digest is the stored one is not touched. A changed product list is
// written row by row (a row equal to the stored one is left alone) in transactions of at most
// kCatalogueChunkRows rows or kCatalogueChunkTime of work, so that a sale waits for one short chunk at
// most, never for the whole catalogue.
namespace app::pos {

constexpr std::size_t kCatalogueChunkRows = 500;
constexpr std::chrono::microseconds kCatalogueChunkTime{100};

// The digests of the parts of a "/pos/init" reply; empty when unknown (a copy never written).
struct CatalogueDigests {
    QByteArray categories;
    QByteArray products;
    QByteArray discounts;
    QByteArray toppings;

    // The three parts the copy holds (topping options live in the preferences).
    bool sameCopyAs(const CatalogueDigests &other) const
    {
        return !products.isEmpty() && categories == other.categories && products == other.products &&
               discounts == other.discounts;
    }
};

// What the copy gives back, rows in stored order; discounts carry their `discount_products` list and
// products their `options` decoded.
struct CachedCatalogue {
    Json categories = Json::array();
    Json products = Json::array();
    Json discounts = Json::array();
    CatalogueDigests digests;
};

// The parts of a reply that differ from the copy, ready for the database worker.
struct CatalogueUpdate {
    QString brandId;
    CatalogueDigests digests; // of the reply; stored for the parts written
    std::optional<Json> categories;
    std::optional<Json> discounts;
    std::optional<std::vector<SqlArgs>> products; // one row per product, as the products table takes it
};

// A digest of the value's content: equal values give equal digests, 7 and 7.0 different ones.
QByteArray jsonDigest(const Json &value);
CatalogueDigests replyDigests(const Json &reply);

// The update that brings the copy (whose digests are `copy`) to the reply; none when nothing differs.
std::shared_ptr<const CatalogueUpdate> catalogueUpdate(const Json &reply, const QString &brandId,
                                                       const CatalogueDigests &digests, const CatalogueDigests &copy);

// The brand's copy; products empty when none is stored.
CachedCatalogue readCatalogue(SqlExecutor &db, const QString &brandId);
CatalogueDigests readCatalogueDigests(SqlExecutor &db, const QString &brandId);

// Writes the update on the database worker, chunk by chunk. Pictures of products gone or with a new
// address are deleted (only inside `picturesDirectory`). `superseded` is asked before each chunk: when it
// says yes the write stops where it is (the copy's product digest is already cleared, so a half-written
// list is never taken for a whole one). True when everything was written.
QCoro::Task<bool> storeCatalogue(std::shared_ptr<Database> db, std::shared_ptr<const CatalogueUpdate> update,
                                 QString picturesDirectory, std::function<bool()> superseded = {});
QCoro::Task<CachedCatalogue> loadCatalogue(std::shared_ptr<Database> db, QString brandId);
// The local files of product pictures (product id, path), in one transaction.
QCoro::Task<> storePicturePaths(std::shared_ptr<Database> db, QString brandId,
                                std::vector<std::pair<QString, QString>> paths);
QCoro::Task<CatalogueDigests> loadCatalogueDigests(std::shared_ptr<Database> db, QString brandId);

// A decimal as the copy stores it: numbers and number texts as numbers, missing as 0, anything else
// as no value.
Json storedDecimal(const Json &value);

} // namespace app::pos
