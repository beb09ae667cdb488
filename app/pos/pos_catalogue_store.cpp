/*
 * Keeps a local SQLite copy of a brand's categories, products and discounts in step with fetched
 * replies, and reads it back. Digests of a reply are compared with those stored beside the copy,
 * and catalogueUpdate carries over the parts that differ. storeCatalogue writes products in short
 * chunks, then the smaller lists and the digests in a last transaction. The products digest is
 * removed in the first chunk and written again at the end, so a copy broken off halfway is not
 * taken for a complete one. Functions taking a Database run their work as jobs on it; those taking
 * a SqlExecutor work inside such a job.
 */
#include "app/pos/pos_catalogue_store.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/data/database.h"
#include "app/data/database_schema.h"
#include "engine/json_decode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <unordered_map>

namespace app::pos {

namespace {

// A value that SQLite can take: lists and maps from outside become their JSON text.
Json scalar(const Json &value)
{
    // A list such as [1,2] is stored as the text "[1,2]"; texts, numbers, booleans and null pass
    // through unchanged.
    return value.is_structured() ? Json(value.dump()) : value;
}

// Only a JSON false gives 0. A null flag counts as 1, so an entry that says nothing about its
// availability is on sale and a discount without the flag applies.
int availability(const Json &value)
{
    return value == Json(false) ? 0 : 1;
}

// Returns the named list, or an empty one when the member is anything but an array. The shared
// empty list is static so that a reference to it stays valid; the other result may refer into
// `reply`, which must therefore outlive it.
const Json &listOf(const Json &reply, const char *key)
{
    static const Json empty = Json::array();
    const Json &value = jsonMember(reply, key);
    return value.is_array() ? value : empty;
}

bool insideFolder(const QString &path, const QString &folder)
{
    // An empty folder name would stand for the current directory, so it is turned down before any
    // path is built.
    if (folder.isEmpty())
        return false;
    // The closing slash keeps a sibling with the same beginning out: "/data/pictures-old/a.png"
    // does not start with "/data/pictures/". Both paths are made absolute and cleaned first, so
    // ".." parts cannot hide where a file lies.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

// Ids are compared as text, so the lookup does not depend on the JSON type an id has in the reply
// or in the stored row.
std::string idKey(const Json &id)
{
    return jsonText(id).toStdString();
}

// Feeds a value's content, with its type and the length of every text, list and map, so that no two
// different values give the same bytes.
class DigestWriter {
public:
    // The reserve leaves a little room above the flush mark, so small additions that pass it do
    // not make the buffer grow.
    DigestWriter() : _hash(QCryptographicHash::Sha1) { _buffer.reserve(kFlushAt + 256); }

    // Flushes what is still buffered before finishing the hash; without that the tail of the value
    // would be missing from the digest. The result is 40 hexadecimal characters.
    QByteArray result()
    {
        flush();
        return _hash.result().toHex();
    }

    // Walks the value recursively. Lengths keep neighbours apart: ["ab","c"] and ["a","bc"] hold
    // the same letters but differ in the bytes written. The number type counts too, so 5 and 5.0
    // give different digests, as do a signed and an unsigned 5. A change to a tag or to this
    // layout makes stored digests stop matching, and the parts are then written again.
    void add(const Json &value)
    {
        switch (value.type()) {
        case Json::value_t::null: tag('n'); break;
        case Json::value_t::boolean: tag(value.get<bool>() ? 't' : 'f'); break;
        case Json::value_t::number_integer: tag('i'); raw(value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: tag('u'); raw(value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: tag('d'); raw(value.get<double>()); break;
        case Json::value_t::string: tag('s'); text(value.get_ref<const std::string &>()); break;
        case Json::value_t::array:
            tag('a');
            raw(std::uint64_t(value.size()));
            for (const Json &item : value)
                add(item);
            break;
        case Json::value_t::object:
            tag('o');
            raw(std::uint64_t(value.size()));
            for (const auto &[key, item] : value.items()) {
                text(key);
                add(item);
            }
            break;
        default: tag('x'); text(value.dump()); break;
        }
    }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;

    void tag(char c)
    {
        _buffer.push_back(c);
        if (_buffer.size() >= kFlushAt)
            flush();
    }
    // Copies the number's bytes in the machine's own order. There is no flush check here, because
    // add() writes a tag before each number and text() checks after its length.
    template <typename T>
    void raw(T number)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &number, sizeof(T));
        _buffer.append(bytes, sizeof(T));
    }
    // The text is appended whole before the size is checked, so one long text can carry the buffer
    // past the flush mark.
    void text(const std::string &value)
    {
        raw(std::uint64_t(value.size()));
        _buffer.append(value);
        if (_buffer.size() >= kFlushAt)
            flush();
    }
    void flush()
    {
        _hash.addData(QByteArrayView(_buffer.data(), qsizetype(_buffer.size())));
        _buffer.clear();
    }

    QCryptographicHash _hash;
    std::string _buffer;
};

// Takes the 14 values in the order productRow builds them. The CASE has no ELSE, so a changed
// image address sets local_image_path to NULL, while an unchanged one keeps the picture already
// stored. `products.image_url` there is still the old value, although the same statement assigns
// it. Comparisons use IS because it treats two NULLs as equal; with = a NULL column would make the
// row's comparison unknown.
const std::string kProductUpsert =
    "INSERT INTO products (id, category_id, brand_id, barcode, sku, name, price, price_special, price_jumbo, "
    "image_url, options, is_available, item_type, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(id) DO UPDATE SET category_id = excluded.category_id, brand_id = excluded.brand_id, "
    "barcode = excluded.barcode, sku = excluded.sku, name = excluded.name, price = excluded.price, "
    "price_special = excluded.price_special, price_jumbo = excluded.price_jumbo, "
    "local_image_path = CASE WHEN products.image_url IS excluded.image_url THEN products.local_image_path END, "
    "image_url = excluded.image_url, options = excluded.options, is_available = excluded.is_available, "
    "item_type = excluded.item_type, position = excluded.position "
    // A row equal to the stored one is left as it is: nothing is written for it.
    "WHERE NOT (products.category_id IS excluded.category_id AND products.brand_id IS excluded.brand_id AND "
    "products.barcode IS excluded.barcode AND products.sku IS excluded.sku AND products.name IS excluded.name AND "
    "products.price IS excluded.price AND products.price_special IS excluded.price_special AND "
    "products.price_jumbo IS excluded.price_jumbo AND products.image_url IS excluded.image_url AND "
    "products.options IS excluded.options AND products.is_available IS excluded.is_available AND "
    "products.item_type IS excluded.item_type AND products.position IS excluded.position)";

// Indexes into a row from productRow, used by staleProducts; kImageColumn below is the other. They
// must follow the order of the push_back calls there: id is 0 and the image address is 9.
constexpr std::size_t kIdColumn = 0;
// storeCatalogue runs a checkpoint each time its progress passes a multiple of this number.
constexpr std::size_t kCheckpointRows = 2000;
constexpr std::size_t kImageColumn = 9;

// Turns one product of the reply into the arguments of kProductUpsert, so a new column has to be
// added in both at the same place. `position` is the product's index in the reply, which lets
// readCatalogue give the products back in that order.
SqlArgs productRow(const Json &product, const std::string &brand, qint64 position)
{
    const Json &options = jsonMember(product, "options");
    // Built in place: a braced list would copy every value once more, 100,000 rows at a time.
    SqlArgs row;
    row.reserve(14);
    row.push_back(scalar(jsonMember(product, "id")));
    row.push_back(scalar(jsonMember(product, "category_id")));
    row.emplace_back(brand);
    row.push_back(scalar(jsonMember(product, "barcode")));
    row.push_back(scalar(jsonMember(product, "sku")));
    row.push_back(scalar(jsonMember(product, "name")));
    row.push_back(storedDecimal(jsonMember(product, "price")));
    row.push_back(storedDecimal(jsonMember(product, "price_special")));
    row.push_back(storedDecimal(jsonMember(product, "price_jumbo")));
    row.push_back(scalar(jsonFirstPresent(product, {"image_url", "image_name"})));
    // The column holds JSON text. Null becomes the two-character text "[]", a text is taken as
    // already encoded, and anything else is dumped.
    row.push_back(options.is_null() ? Json("[]") : options.is_string() ? options : Json(options.dump()));
    row.emplace_back(availability(jsonMember(product, "is_available")));
    row.push_back(scalar(jsonMember(product, "item_type")));
    row.emplace_back(position);
    return row;
}

// The bookkeeping the copy needs besides the tables made at the database's creation; nothing is written
// when it is there already.
void ensureBookkeeping(SqlExecutor &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS catalogue_digests (brand_id TEXT NOT NULL, part TEXT NOT NULL, "
               "digest TEXT, PRIMARY KEY (brand_id, part))");
    // The upsert names the position column, so it has to exist before the first product chunk is
    // written.
    schema::ensureColumns(db, schema::kProductPositionColumn);
}

// One transaction of the catalogue: the copy can be fetched again, so it is committed without waiting
// for the disk (the write-ahead log keeps it whole); a sale's own transaction still is.
template <typename F>
void relaxedTransaction(SqlExecutor &db, F &fn)
{
    // The setting belongs to the connection and cannot be changed inside a transaction, so it is
    // switched before the transaction opens and after it has closed. Both ways out restore FULL;
    // if the error path did not, later sales on this connection would commit with the weaker
    // setting.
    db.execute("PRAGMA synchronous=NORMAL");
    try {
        runInTransaction(db, fn);
    } catch (...) {
        db.execute("PRAGMA synchronous=FULL");
        throw;
    }
    db.execute("PRAGMA synchronous=FULL");
}

// Deletes and inserts have to share the caller's transaction, otherwise a reader could find the
// brand without categories in between. A null sort order is stored as 0.
void replaceCategories(SqlExecutor &db, const std::string &brand, const Json &categories)
{
    db.execute("DELETE FROM categories WHERE brand_id = ?", {brand});
    for (const Json &category : categories) {
        const Json &sortOrder = jsonMember(category, "sort_order");
        db.execute("INSERT OR REPLACE INTO categories (id, brand_id, name, sort_order) VALUES (?, ?, ?, ?)",
                   {scalar(jsonMember(category, "id")), brand, scalar(jsonMember(category, "name")),
                    sortOrder.is_null() ? Json(0) : scalar(sortOrder)});
    }
}

void replaceDiscounts(SqlExecutor &db, const std::string &brand, const Json &discounts)
{
    // The links go with their discounts: a product taken out of a discount must lose it offline too.
    db.execute("DELETE FROM discount_products WHERE discount_id IN (SELECT id FROM discounts WHERE brand_id = ?)",
               {brand});
    // The discounts go after their links, because the statement above finds the links through the
    // discounts of the brand.
    db.execute("DELETE FROM discounts WHERE brand_id = ?", {brand});
    for (const Json &discount : discounts) {
        // The converted id is used for the discount and for its links, so both tables hold the
        // same value for the join in readCatalogue.
        const Json id = scalar(jsonMember(discount, "id"));
        db.execute("INSERT OR REPLACE INTO discounts (id, brand_id, type, value, start_date, end_date, apply_normal, "
                   "apply_special, apply_jumbo, apply_to) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {id, brand, scalar(jsonMember(discount, "type")), storedDecimal(jsonMember(discount, "value")),
                    scalar(jsonMember(discount, "start_date")), scalar(jsonMember(discount, "end_date")),
                    availability(jsonMember(discount, "apply_normal")),
                    availability(jsonMember(discount, "apply_special")),
                    availability(jsonMember(discount, "apply_jumbo")), scalar(jsonMember(discount, "apply_to"))});
        const Json &links = jsonMember(discount, "discount_products");
        // A discount without a list of links is stored without products. Entries of the list that
        // are not objects are skipped one by one.
        if (!links.is_array())
            continue;
        for (const Json &link : links) {
            if (!link.is_object())
                continue;
            db.execute("INSERT OR REPLACE INTO discount_products (discount_id, product_id) VALUES (?, ?)",
                       {id, scalar(jsonMember(link, "product_id"))});
        }
    }
}

// `part` has to be one of the names readCatalogueDigests looks for: "categories", "products" or
// "discounts". Call it in the transaction that completes the part, so that a digest stands only
// beside the data it describes.
void storeDigest(SqlExecutor &db, const std::string &brand, const char *part, const QByteArray &digest)
{
    db.execute("INSERT OR REPLACE INTO catalogue_digests (brand_id, part, digest) VALUES (?, ?, ?)",
               {brand, part, digest.toStdString()});
}

// Stored products of the brand that the update no longer lists; the picture files of those and of the
// products whose picture address changed are deleted.
std::vector<std::string> staleProducts(SqlExecutor &db, const CatalogueUpdate &update, const QString &picturesDirectory)
{
    // The map holds pointers into the rows of the update, so the update must stay alive and
    // unchanged while this runs. `update.products` must be set; it is read without a check.
    std::unordered_map<std::string, const Json *> addresses;
    addresses.reserve(update.products->size());
    for (const SqlArgs &row : *update.products)
        addresses.emplace(idKey(row[kIdColumn]), &row[kImageColumn]);
    std::vector<std::string> stale;
    const SqlRows rows = db.rawQuery("SELECT id, image_url, local_image_path FROM products WHERE brand_id = ?",
                                     {update.brandId.toStdString()});
    for (const Json &row : rows) {
        const Json &id = jsonMember(row, "id");
        // A stored row with a null id has no key to look up or to delete by. It stays off the
        // stale list, and the first chunk of storeCatalogue removes it with a statement of its
        // own.
        const auto found = id.is_null() ? addresses.end() : addresses.find(idKey(id));
        if (found == addresses.end() && !id.is_null())
            stale.push_back(idKey(id));
        // The picture stays only if the product is still listed with the same address. For a
        // changed address the upsert clears local_image_path, which goes with the removal of the
        // file here.
        const bool pictureKept = found != addresses.end() && jsonText(*found->second) == jsonText(row, "image_url");
        const QString storedPath = jsonText(row, "local_image_path");
        // Only files of the store's own picture folder are ever removed.
        if (!pictureKept && !storedPath.isEmpty() && insideFolder(storedPath, picturesDirectory))
            QFile::remove(storedPath);
    }
    return stale;
}

} // namespace

// Keeps a price that was not given apart from one that cannot be read: null becomes 0, a value
// jsonNumber accepts becomes a double, and the rest is stored as null.
Json storedDecimal(const Json &value)
{
    if (value.is_null())
        return 0;
    if (const std::optional<double> number = jsonNumber(value))
        return *number;
    return Json();
}

// Even an empty list has a digest, since its tag and its length of 0 are hashed. An empty digest
// can therefore stand for a part that was never stored.
QByteArray jsonDigest(const Json &value)
{
    DigestWriter writer;
    writer.add(value);
    return writer.result();
}

// A list that is missing from the reply gives the same digest as an empty one. The values are
// given in the order of the struct's fields, so reordering those would swap the digests silently.
CatalogueDigests replyDigests(const Json &reply)
{
    return CatalogueDigests{jsonDigest(listOf(reply, "categories")), jsonDigest(listOf(reply, "products")),
                            jsonDigest(listOf(reply, "discounts")), jsonDigest(listOf(reply, "topping_options"))};
}

// Returns null when there is nothing to write. In the result an unset part means unchanged, while
// a part set to an empty list means that the stored rows are to go. The rows are built here, ahead
// of any database job, so the jobs only have to write them.
std::shared_ptr<const CatalogueUpdate> catalogueUpdate(const Json &reply, const QString &brandId,
                                                       const CatalogueDigests &digests, const CatalogueDigests &copy)
{
    if (digests.sameCopyAs(copy))
        return nullptr;
    auto update = std::make_shared<CatalogueUpdate>();
    update->brandId = brandId;
    update->digests = digests;
    if (digests.categories != copy.categories)
        update->categories = listOf(reply, "categories");
    if (digests.discounts != copy.discounts)
        update->discounts = listOf(reply, "discounts");
    // An empty digest of the copy means its products were not stored to the end, so they are
    // written again whatever the new digest is.
    if (digests.products != copy.products || copy.products.isEmpty()) {
        const std::string brand = brandId.toStdString();
        std::vector<SqlArgs> rows;
        const Json &products = listOf(reply, "products");
        rows.reserve(products.size());
        qint64 position = 0;
        for (const Json &product : products)
            rows.push_back(productRow(product, brand, position++));
        update->products = std::move(rows);
    }
    return update;
}

// Rebuilds lists shaped like those of the reply: options are decoded from their text and links are
// nested under their discount. Nothing is written, so it also works on a database that lacks the
// newer column and table.
CachedCatalogue readCatalogue(SqlExecutor &db, const QString &brandId)
{
    const std::string brand = brandId.toStdString();
    CachedCatalogue catalogue;
    catalogue.digests = readCatalogueDigests(db, brandId);
    // Read without writing anything: a copy from before positions were kept is in its stored order.
    const bool positioned = schema::columnNames(db, "products").count("position") > 0;
    // The rowid settles the order of rows that share a position.
    SqlRows products = db.rawQuery(positioned ? "SELECT * FROM products WHERE brand_id = ? ORDER BY position, rowid"
                                              : "SELECT * FROM products WHERE brand_id = ?",
                                   {brand});
    // Without products the copy counts as empty: the digests are returned, but categories and
    // discounts are not read.
    if (products.empty())
        return catalogue;
    for (Json &row : db.rawQuery("SELECT * FROM categories WHERE brand_id = ? ORDER BY sort_order ASC", {brand}))
        catalogue.categories.push_back(std::move(row));
    for (Json &row : products) {
        // The position has done its work in the ORDER BY and is no field of the reply. It is
        // erased before the reference to `options` is taken.
        row.erase("position");
        Json &options = row["options"];
        Json decoded = options.is_string() ? jsondecode::decodeOrDiscarded(options.get_ref<const std::string &>())
                                           : Json();
        // Text that fails to decode, or that holds something other than a list, becomes an empty
        // list, so each product leaves here with an array.
        options = decoded.is_array() ? std::move(decoded) : Json::array();
        catalogue.products.push_back(std::move(row));
    }
    for (Json &row : db.rawQuery("SELECT * FROM discounts WHERE brand_id = ?", {brand})) {
        Json links = Json::array();
        for (Json &link : db.rawQuery("SELECT * FROM discount_products WHERE discount_id = ?", {row["id"]}))
            links.push_back(std::move(link));
        // The links are put under the name they have in the reply, where replaceDiscounts reads
        // them.
        row["discount_products"] = std::move(links);
        catalogue.discounts.push_back(std::move(row));
    }
    return catalogue;
}

CatalogueDigests readCatalogueDigests(SqlExecutor &db, const QString &brandId)
{
    CatalogueDigests digests;
    // The table is looked up first because a query on a missing table would fail, and reading must
    // not create it. All digests then stay at their defaults, and catalogueUpdate treats the
    // products as not stored.
    if (db.rawQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'catalogue_digests'").empty())
        return digests; // never written
    for (const Json &row :
         db.rawQuery("SELECT part, digest FROM catalogue_digests WHERE brand_id = ?", {brandId.toStdString()})) {
        const QString part = jsonText(row, "part");
        const QByteArray digest = jsonText(row, "digest").toLatin1();
        if (part == QLatin1String("categories"))
            digests.categories = digest;
        else if (part == QLatin1String("products"))
            digests.products = digest;
        else if (part == QLatin1String("discounts"))
            digests.discounts = digest;
    }
    return digests;
}

// Returns true when everything was written, and false when `superseded` reported a newer request
// between two jobs. Chunks already committed stay in that case, but without a products digest, so
// the next comparison writes the products again. The shared pointers are held by value to keep the
// database and the update alive across each await.
QCoro::Task<bool> storeCatalogue(std::shared_ptr<Database> db, std::shared_ptr<const CatalogueUpdate> update,
                                 QString picturesDirectory, std::function<bool()> superseded)
{
    const std::string brand = update->brandId.toStdString();
    // Closures are locals: as temporaries inside co_await, GCC 12 destroys them twice.
    std::vector<std::string> stale;
    if (update->products) {
        const auto plan = [update, picturesDirectory](SqlExecutor &executor) {
            ensureBookkeeping(executor);
            return staleProducts(executor, *update, picturesDirectory);
        };
        // Planning comes before the first write, because the upsert overwrites the old image
        // addresses that staleProducts compares.
        stale = co_await db->run(plan);
        auto staleIds = std::make_shared<const std::vector<std::string>>(std::move(stale));
        const std::size_t rows = update->products->size();
        // One index runs over both kinds of work, deletions first. With 3 stale ids and 5000
        // products the total is 5003: steps 0 to 2 delete, and step 3 writes product 0.
        const std::size_t total = staleIds->size() + rows;
        std::size_t from = 0;
        // The body runs at least once, even with a total of 0, because the first chunk also
        // removes the old digest and the rows without an id.
        do {
            if (superseded && superseded())
                co_return false;
            // A chunk ends at kCatalogueChunkRows rows or once it has worked kCatalogueChunkTime, whichever
            // comes first, so the wait of a sale behind it stays short whatever a row costs.
            const auto chunk = [update, staleIds, brand, from, total](SqlExecutor &executor) {
                std::size_t next = from;
                auto write = [&](SqlExecutor &tx) {
                    // The digest goes in the same transaction as the first changed rows. From that
                    // commit until the last job the copy is marked as incomplete.
                    if (from == 0) {
                        tx.execute("DELETE FROM catalogue_digests WHERE brand_id = ? AND part = 'products'", {brand});
                        tx.execute("DELETE FROM products WHERE brand_id = ? AND id IS NULL", {brand});
                    }
                    const std::size_t staleCount = staleIds->size();
                    const std::size_t last = std::min(total, from + kCatalogueChunkRows);
                    const auto started = std::chrono::steady_clock::now();
                    // The first step of a chunk is taken without looking at the clock. Each chunk
                    // therefore moves on by at least one row, and the outer loop cannot stand
                    // still however slow a row is.
                    for (; next < last && (next == from || std::chrono::steady_clock::now() - started < kCatalogueChunkTime);
                         ++next) {
                        if (next < staleCount)
                            tx.execute("DELETE FROM products WHERE id = ? AND brand_id = ?", {(*staleIds)[next], brand});
                        else
                            tx.execute(kProductUpsert, (*update->products)[next - staleCount]);
                    }
                };
                relaxedTransaction(executor, write);
                return next;
            };
            const std::size_t done = from;
            // Other jobs can run between two chunks. The position moves on only after the chunk's
            // transaction has returned.
            from = co_await db->run(chunk);
            // The catalogue's pages go from the log into the file every few thousand rows, in a job of
            // their own: left to the automatic checkpoint, a sale's commit could be the one that pays for
            // thousands of them.
            if (from / kCheckpointRows != done / kCheckpointRows || from >= total) {
                // Going from 1800 to 2300 passes 2000 and brings a checkpoint, going on to 2900
                // does not, and the end of the work always does. PASSIVE copies what it can
                // without waiting for other users of the database.
                const auto checkpoint = [](SqlExecutor &executor) { executor.execute("PRAGMA wal_checkpoint(PASSIVE)"); };
                co_await db->run(checkpoint);
            }
        } while (from < total);
    }
    // Asked once more because the last chunk was awaited, and because an update without products
    // has not been asked at all yet.
    if (superseded && superseded())
        co_return false;
    const auto finish = [update, brand](SqlExecutor &executor) {
        auto write = [&](SqlExecutor &tx) {
            // Repeated here since an update without products skips the planning job, and
            // storeDigest needs the table.
            ensureBookkeeping(tx);
            if (update->categories) {
                replaceCategories(tx, brand, *update->categories);
                storeDigest(tx, brand, "categories", update->digests.categories);
            }
            if (update->discounts) {
                replaceDiscounts(tx, brand, *update->discounts);
                storeDigest(tx, brand, "discounts", update->digests.discounts);
            }
            // Written only now, after all chunks have been committed: this digest is what declares
            // the stored products complete.
            if (update->products)
                storeDigest(tx, brand, "products", update->digests.products);
        };
        relaxedTransaction(executor, write);
    };
    co_await db->run(finish);
    co_return true;
}

// Records where downloaded pictures lie, as pairs of product id and local path, in one
// transaction. The brand is part of the condition, and a product that has been deleted meanwhile
// simply matches no row.
QCoro::Task<> storePicturePaths(std::shared_ptr<Database> db, QString brandId,
                                std::vector<std::pair<QString, QString>> paths)
{
    const auto record = [brand = brandId.toStdString(), paths = std::move(paths)](SqlExecutor &executor) {
        auto write = [&](SqlExecutor &tx) {
            for (const auto &[id, path] : paths)
                tx.execute("UPDATE products SET local_image_path = ? WHERE id = ? AND brand_id = ?",
                           {path.toStdString(), id.toStdString(), brand});
        };
        relaxedTransaction(executor, write);
    };
    co_await db->run(record);
}

// Runs readCatalogue as a single database job, so its queries are not interleaved with the chunks
// of a storeCatalogue on the same Database.
QCoro::Task<CachedCatalogue> loadCatalogue(std::shared_ptr<Database> db, QString brandId)
{
    const auto read = [brandId](SqlExecutor &executor) { return readCatalogue(executor, brandId); };
    co_return co_await db->run(read);
}

// Reads just the digests, which is enough to decide with catalogueUpdate whether anything must be
// written, without loading the products.
QCoro::Task<CatalogueDigests> loadCatalogueDigests(std::shared_ptr<Database> db, QString brandId)
{
    const auto read = [brandId](SqlExecutor &executor) { return readCatalogueDigests(executor, brandId); };
    co_return co_await db->run(read);
}

} // namespace app::pos
