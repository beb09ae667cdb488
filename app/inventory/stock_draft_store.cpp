/*
 * Keeps unsent stock counts in the local database, separated by store. Receiving counts merge into
 * one line per product and adjustments into one line per product and type, while settleUploaded()
 * later takes sent amounts off by row id. The coroutines that use _brandId copy it before they
 * first wait, and those that work on drafts run ensureTables() before their own statement. Changes
 * that read a line and then write it run as one transaction job, so the count they build on stays
 * current.
 */
#include "app/inventory/stock_draft_store.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "app/data/database_schema.h"
#include "app/inventory/stock_rules.h"

#include <QDateTime>

namespace app {

namespace {

// The column has no default, so rows that existed before it was added hold NULL. A comparison with
// "brand_id = ?" is not true for NULL, which keeps those rows out of all the queries here.
const schema::ColumnCheck kReceiveDraftStore{"stock_drafts", {{"brand_id", "brand_id TEXT"}}};
const schema::ColumnCheck kAdjustmentDraftStore{"stock_adjustment_drafts", {{"brand_id", "brand_id TEXT"}}};

std::string text(const QString &value)
{
    return value.toStdString();
}

// A qty that is not a number counts as 0, so a text value such as "5" adds nothing.
qint64 rowQty(const Json &row)
{
    const Json &qty = jsonMember(row, "qty");
    return qty.is_number() ? qty.get<qint64>() : 0;
}

// A row id that no row has yet: the time in `unit`s, moved on while taken.
std::string freshId(SqlExecutor &db, const char *table, qint64 stamp)
{
    // With 1000 and 1001 taken, a stamp of 1000 gives "1002". The check holds only if the insert
    // follows in the same transaction, as both callers do.
    while (!db.rawQuery(std::string("SELECT id FROM ") + table + " WHERE id = ?", {Json(std::to_string(stamp))})
                .empty())
        ++stamp;
    return std::to_string(stamp);
}

} // namespace

// "id" wins over "product_id". Pass a product and not a draft row: a draft's "id" is its own row
// id, so the key would be wrong.
QString StockDraftStore::productKey(const Json &product)
{
    return jsonText(jsonFirstPresent(product, {"id", "product_id"}));
}

// Can run before every operation, since existing tables and columns are left as they are. Both
// tables have to exist before the column checks, so the two create steps come first.
QCoro::Task<> StockDraftStore::ensureTables()
{
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    co_await DatabaseHelper::instance().ensureStockAdjustmentDraftsTable();
    auto job = [](SqlExecutor &executor) {
        // Files made before the drafts table existed get it here, then the store column.
        std::string create = schema::kCreateStockDrafts;
        // 12 is the length of "CREATE TABLE". The schema text has to contain exactly these words,
        // because replace() throws when find() has no match.
        create.replace(create.find("CREATE TABLE"), 12, "CREATE TABLE IF NOT EXISTS");
        executor.execute(create);
        schema::ensureColumns(executor, kReceiveDraftStore);
        schema::ensureColumns(executor, kAdjustmentDraftStore);
    };
    co_await db->run(std::move(job));
}

QString StockDraftStore::likePrefix(const QString &code)
{
    QString escaped = code;
    // The backslash is escaped first. Done last, it would double the backslashes put before "%"
    // and "_". For example, 5%_a becomes 5\%\_a% with the closing wildcard.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped + QLatin1Char('%');
}

// Returns at most one row, or nullopt when nothing matches. The code is trimmed first. An empty
// code with namePrefix turns into the pattern "%", which matches any name that is not NULL.
QCoro::Task<std::optional<Json>> StockDraftStore::findProduct(QString code, bool namePrefix)
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    const QString trimmed = code.trimmed();
    // The parenthesis stays open until the optional name test is added. It keeps the OR group
    // under the brand condition; without it, a matching SKU of another store would be found too.
    // Arguments are pushed in the order of the question marks.
    std::string sql = "SELECT * FROM products WHERE brand_id = ? AND (barcode = ? OR sku = ?";
    SqlArgs args{Json(brand), Json(text(trimmed)), Json(text(trimmed))};
    if (namePrefix) {
        sql += " OR name LIKE ? ESCAPE '\\'";
        args.push_back(Json(text(likePrefix(trimmed))));
    }
    sql += ") LIMIT 1";
    const SqlRows rows = co_await db->rawQuery(std::move(sql), std::move(args));
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front();
}

QCoro::Task<SqlRows> StockDraftStore::receiveDrafts()
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    SqlArgs args{Json(brand)};
    co_return co_await db->rawQuery("SELECT * FROM stock_drafts WHERE brand_id = ?", std::move(args));
}

// A line at 5 with a count of -2 becomes 3, and with a count of -5 it is deleted. Reading and
// writing share one transaction, so two quick scans cannot both start from the same old quantity.
QCoro::Task<> StockDraftStore::addReceiveCount(Json product, int qty)
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    const std::string key = text(productKey(product));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The job captures copies and not this, so it does not depend on the store object still
    // existing when it runs.
    auto job = [brand, key, qty, now, product](SqlExecutor &executor) {
        const SqlRows rows = executor.rawQuery("SELECT * FROM stock_drafts WHERE brand_id = ? AND product_id = ?",
                                               {Json(brand), Json(key)});
        if (!rows.empty()) {
            // rowQty() is 64-bit, so the int count is widened and the sum does not overflow at the
            // int limit.
            const qint64 total = qty + rowQty(rows.front());
            if (total > 0)
                executor.rawUpdate("UPDATE stock_drafts SET qty = ? WHERE brand_id = ? AND product_id = ?",
                                   {Json(total), Json(brand), Json(key)});
            else
                executor.deleteRows("stock_drafts", "brand_id = ? AND product_id = ?", {Json(brand), Json(key)});
            // An existing line only has its qty changed; barcode and name stay as they were when
            // the line was first written.
            return;
        }
        if (qty <= 0)
            return;
        executor.insert("stock_drafts", Json{{"id", freshId(executor, "stock_drafts", now)},
                                             {"product_id", key},
                                             {"barcode", jsonMember(product, "barcode")},
                                             {"name", jsonMember(product, "name")},
                                             {"qty", qty},
                                             {"brand_id", brand}});
    };
    co_await db->transaction(std::move(job));
}

QCoro::Task<> StockDraftStore::removeReceiveDraft(QString id)
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    // The brand is matched along with the id, so an id that belongs to another store's row deletes
    // nothing.
    SqlArgs args{Json(text(id)), Json(brand)};
    co_await db->deleteRows("stock_drafts", "id = ? AND brand_id = ?", std::move(args));
}

QCoro::Task<SqlRows> StockDraftStore::adjustmentDrafts()
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    SqlArgs args{Json(brand)};
    co_return co_await db->rawQuery("SELECT * FROM stock_adjustment_drafts WHERE brand_id = ?", std::move(args));
}

// The type is part of the key, so one product can have a separate line for each type. Negative
// totals are kept, unlike in receiving: -3 followed by -2 leaves -5, and a later +5 removes the
// line.
QCoro::Task<> StockDraftStore::addAdjustment(Json product, int qty, QString type)
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    const std::string key = text(productKey(product));
    const std::string kind = text(type);
    // The clock gives milliseconds, so 5 ms becomes the stamp 5000. Two lines added within one
    // millisecond start from the same stamp, and freshId() moves the second one on.
    const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    auto job = [brand, key, kind, qty, nowUs, product](SqlExecutor &executor) {
        const char *where = "brand_id = ? AND product_id = ? AND type = ?";
        const SqlArgs whereArgs{Json(brand), Json(key), Json(kind)};
        const SqlRows rows = executor.query("stock_adjustment_drafts", where, whereArgs, {}, 1);
        if (!rows.empty()) {
            const qint64 total = qty + rowQty(rows.front());
            if (total != 0)
                executor.rawUpdate(
                    "UPDATE stock_adjustment_drafts SET qty = ? WHERE brand_id = ? AND product_id = ? AND type = ?",
                    {Json(total), Json(brand), Json(key), Json(kind)});
            else
                executor.deleteRows("stock_adjustment_drafts", where, whereArgs);
            return;
        }
        // A product without an image name is stored with a null image_url.
        const std::optional<QString> image = stock::productImageName(product);
        executor.insert("stock_adjustment_drafts",
                        Json{{"id", freshId(executor, "stock_adjustment_drafts", nowUs)},
                             {"product_id", key},
                             {"barcode", jsonMember(product, "barcode")},
                             {"sku", jsonMember(product, "sku")},
                             {"name", jsonMember(product, "name")},
                             {"image_url", image ? Json(image->toStdString()) : Json()},
                             {"qty", qty},
                             {"type", kind},
                             {"brand_id", brand}});
    };
    co_await db->transaction(std::move(job));
}

QCoro::Task<> StockDraftStore::removeAdjustmentDraft(QString id)
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    SqlArgs args{Json(text(id)), Json(brand)};
    co_await db->deleteRows("stock_adjustment_drafts", "id = ? AND brand_id = ?", std::move(args));
}

// Counts are subtracted instead of rows being deleted outright. If 5 was sent and the line grew to
// 8 meanwhile, 3 remains for the next upload. The rows passed in must carry the id and the qty
// that were actually sent.
QCoro::Task<> StockDraftStore::settleUploaded(bool adjustments, std::vector<Json> uploaded)
{
    // Taken before the first wait: the store may be gone when the coroutine resumes.
    const std::string brand = text(_brandId);
    co_await ensureTables();
    std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
    // A table name cannot be bound as an SQL argument, so it is joined into the text. It can only
    // be one of these two literals.
    const std::string table = adjustments ? "stock_adjustment_drafts" : "stock_drafts";
    auto job = [brand, table, adjustments, uploaded](SqlExecutor &executor) {
        for (const Json &row : uploaded) {
            const Json id(jsonText(row, "id").toStdString());
            // The subtraction happens in SQL on the stored value, so it takes in changes made
            // since the rows were read. A row that has since been removed simply matches nothing.
            executor.rawUpdate("UPDATE " + table + " SET qty = qty - ? WHERE id = ? AND brand_id = ?",
                               {Json(rowQty(row)), id, Json(brand)});
            // An adjustment may rightly be negative, so only exactly 0 counts as settled: -6 less
            // an uploaded -4 leaves -2, which must stay. A receiving line has no meaning at or
            // below zero and goes.
            executor.deleteRows(table, adjustments ? "id = ? AND brand_id = ? AND qty = 0"
                                                   : "id = ? AND brand_id = ? AND qty <= 0",
                                {id, Json(brand)});
        }
    };
    // All uploaded rows are settled in one transaction, so they count as sent together and not one
    // by one.
    co_await db->transaction(std::move(job));
}

} // namespace app
