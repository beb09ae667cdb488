#include "app/pos/pos_catalogue_store.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/data/database.h"
#include "engine/json_decode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app::pos {

namespace {

// A value that SQLite can take: lists and maps from outside become their JSON text.
Json scalar(const Json &value)
{
    return value.is_structured() ? Json(value.dump()) : value;
}

int availability(const Json &value)
{
    return value == Json(false) ? 0 : 1;
}

const Json &listOf(const Json &reply, const char *key)
{
    static const Json empty = Json::array();
    const Json &value = jsonMember(reply, key);
    return value.is_array() ? value : empty;
}

QString pictureAddress(const Json &product)
{
    return jsonText(jsonFirstPresent(product, {"image_url", "image_name"}));
}

bool insideFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

} // namespace

Json storedDecimal(const Json &value)
{
    if (value.is_null())
        return 0;
    if (const std::optional<double> number = jsonNumber(value))
        return *number;
    return Json();
}

QHash<QString, QString> keepValidPictures(SqlExecutor &db, const QString &brandId, const Json &replyProducts,
                                          const QString &picturesDirectory)
{
    QHash<QString, const Json *> byId;
    for (const Json &product : replyProducts) {
        const QString id = jsonText(jsonMember(product, "id"));
        if (!byId.contains(id))
            byId.insert(id, &product);
    }
    QHash<QString, QString> kept;
    const SqlRows rows = db.rawQuery("SELECT id, image_url, local_image_path FROM products WHERE brand_id = ?",
                                     {brandId.toStdString()});
    for (const Json &row : rows) {
        const QString id = jsonText(jsonMember(row, "id"));
        const QString storedPath = jsonText(jsonMember(row, "local_image_path"));
        const Json *product = byId.value(id, nullptr);
        if (product && pictureAddress(*product) == jsonText(jsonMember(row, "image_url")) && !storedPath.isEmpty()) {
            kept.insert(id, storedPath);
            continue;
        }
        // Only files of the store's own picture folder are ever removed.
        if (!storedPath.isEmpty() && insideFolder(storedPath, picturesDirectory))
            QFile::remove(storedPath);
    }
    return kept;
}

void replaceCatalogue(SqlExecutor &db, const QString &brandId, const Json &reply,
                      const QHash<QString, QString> &keptPictures)
{
    const std::string brand = brandId.toStdString();
    // The links go with their discounts: a product taken out of a discount must lose it offline too.
    db.execute("DELETE FROM discount_products WHERE discount_id IN (SELECT id FROM discounts WHERE brand_id = ?)",
               {brand});
    db.execute("DELETE FROM categories WHERE brand_id = ?", {brand});
    db.execute("DELETE FROM products WHERE brand_id = ?", {brand});
    db.execute("DELETE FROM discounts WHERE brand_id = ?", {brand});

    for (const Json &category : listOf(reply, "categories")) {
        const Json &sortOrder = jsonMember(category, "sort_order");
        db.execute("INSERT OR REPLACE INTO categories (id, brand_id, name, sort_order) VALUES (?, ?, ?, ?)",
                   {scalar(jsonMember(category, "id")), brand, scalar(jsonMember(category, "name")),
                    sortOrder.is_null() ? Json(0) : scalar(sortOrder)});
    }

    SqlArgs args(14);
    for (const Json &product : listOf(reply, "products")) {
        const Json &options = jsonMember(product, "options");
        const QString id = jsonText(jsonMember(product, "id"));
        const auto kept = keptPictures.constFind(id);
        args[0] = scalar(jsonMember(product, "id"));
        args[1] = scalar(jsonMember(product, "category_id"));
        args[2] = brand;
        args[3] = scalar(jsonMember(product, "barcode"));
        args[4] = scalar(jsonMember(product, "sku"));
        args[5] = scalar(jsonMember(product, "name"));
        args[6] = storedDecimal(jsonMember(product, "price"));
        args[7] = storedDecimal(jsonMember(product, "price_special"));
        args[8] = storedDecimal(jsonMember(product, "price_jumbo"));
        args[9] = scalar(jsonFirstPresent(product, {"image_url", "image_name"}));
        args[10] = kept == keptPictures.constEnd() ? Json() : Json(kept->toStdString());
        args[11] = options.is_null() ? Json("[]") : options.is_string() ? options : Json(options.dump());
        args[12] = availability(jsonMember(product, "is_available"));
        args[13] = scalar(jsonMember(product, "item_type"));
        db.execute("INSERT OR REPLACE INTO products (id, category_id, brand_id, barcode, sku, name, price, "
                   "price_special, price_jumbo, image_url, local_image_path, options, is_available, item_type) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   args);
    }

    for (const Json &discount : listOf(reply, "discounts")) {
        const Json id = scalar(jsonMember(discount, "id"));
        db.execute("INSERT OR REPLACE INTO discounts (id, brand_id, type, value, start_date, end_date, apply_normal, "
                   "apply_special, apply_jumbo, apply_to) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {id, brand, scalar(jsonMember(discount, "type")), storedDecimal(jsonMember(discount, "value")),
                    scalar(jsonMember(discount, "start_date")), scalar(jsonMember(discount, "end_date")),
                    availability(jsonMember(discount, "apply_normal")),
                    availability(jsonMember(discount, "apply_special")),
                    availability(jsonMember(discount, "apply_jumbo")), scalar(jsonMember(discount, "apply_to"))});
        const Json &links = jsonMember(discount, "discount_products");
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

CachedCatalogue readCatalogue(SqlExecutor &db, const QString &brandId)
{
    const std::string brand = brandId.toStdString();
    CachedCatalogue catalogue;
    SqlRows products = db.rawQuery("SELECT * FROM products WHERE brand_id = ?", {brand});
    if (products.empty())
        return catalogue;
    for (Json &row : db.rawQuery("SELECT * FROM categories WHERE brand_id = ? ORDER BY sort_order ASC", {brand}))
        catalogue.categories.push_back(std::move(row));
    for (Json &row : products) {
        Json &options = row["options"];
        Json decoded = options.is_string() ? jsondecode::decodeOrDiscarded(options.get_ref<const std::string &>())
                                           : Json();
        options = decoded.is_array() ? std::move(decoded) : Json::array();
        catalogue.products.push_back(std::move(row));
    }
    for (Json &row : db.rawQuery("SELECT * FROM discounts WHERE brand_id = ?", {brand})) {
        Json links = Json::array();
        for (Json &link : db.rawQuery("SELECT * FROM discount_products WHERE discount_id = ?", {row["id"]}))
            links.push_back(std::move(link));
        row["discount_products"] = std::move(links);
        catalogue.discounts.push_back(std::move(row));
    }
    return catalogue;
}

QCoro::Task<> storeCatalogue(std::shared_ptr<Database> db, QString brandId, std::shared_ptr<const Json> reply,
                             QString picturesDirectory)
{
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto replace = [brandId, reply, picturesDirectory](SqlExecutor &executor) {
        const QHash<QString, QString> kept =
            keepValidPictures(executor, brandId, listOf(*reply, "products"), picturesDirectory);
        replaceCatalogue(executor, brandId, *reply, kept);
    };
    co_await db->transaction(std::move(replace));
}

QCoro::Task<CachedCatalogue> loadCatalogue(std::shared_ptr<Database> db, QString brandId)
{
    auto read = [brandId](SqlExecutor &executor) { return readCatalogue(executor, brandId); };
    co_return co_await db->run(std::move(read));
}

} // namespace app::pos
