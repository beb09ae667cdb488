/*
 * Holds the rules of the import as plain functions over JSON: which products are listed, how picks
 * change, and what is sent and reported afterwards. filterAdminProducts() sorts products into
 * singles and packs with _isPackProduct(), toggleSelectAll() and pickedProducts() work on sets of
 * ids, and importMap() and importReport() build request bodies. They keep no state between calls,
 * so the same input gives the same result.
 */
#include "app/catalogue/import_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace app::catalogue {

bool _isPackProduct(const Json &adminProduct)
{
    // Only a positive flag settles the matter. With any other value, false included, the name
    // decides, so a product flagged false but named "Cola pack" is a pack.
    const Json &flag = jsonMember(adminProduct, "is_pack");
    if (flag == Json(true) || (flag.is_number() && flag == Json(1)) || flag == Json("true"))
        return true;
    QString name = jsonText(adminProduct, "name").toLower();
    name.replace(QStringLiteral("เฮลโหล"), QStringLiteral("hello"));
    static const QStringList words{QStringLiteral("แพ็ค"), QStringLiteral("แพค"), QStringLiteral("แพ็ก"),
                                   QStringLiteral("pack"), QStringLiteral("ลัง"),  QStringLiteral("ยกลัง"),
                                   QStringLiteral("ยกโหล"), QStringLiteral("กล่องใหญ่")};
    for (const QString &word : words)
        if (name.contains(word))
            return true;
    // The name needs a number after the sign: "soda x 6" matches, "soda x" does not.
    static const QRegularExpression times(QStringLiteral("(?:[x×\\*])\\s*\\d+"),
                                          QRegularExpression::CaseInsensitiveOption);
    return times.match(name).hasMatch();
}

ImportFilter filterAdminProducts(const std::vector<Json> &all, const QSet<QString> &existingBarcodes,
                                 const QString &searchQuery, const QString &packFilter)
{
    const QString query = searchQuery.trimmed().toLower();
    ImportFilter result;
    for (const Json &product : all) {
        const QString barcode = jsonText(product, "barcode");
        if (!barcode.isEmpty() && existingBarcodes.contains(barcode))
            continue;
        // A blank query keeps everything. Otherwise the name or the barcode must contain it; both
        // sides are in lower case, so "COLA" finds "Cola 325 ml".
        if (!query.isEmpty() && !jsonText(product, "name").toLower().contains(query)
            && !(!barcode.isEmpty() && barcode.toLower().contains(query)))
            continue;
        const bool pack = _isPackProduct(product);
        // Counted before the tab is applied, so the counts of all three tabs are right whichever
        // one is open, and totalCount is the sum of the other two.
        ++(pack ? result.packCount : result.singleCount);
        ++result.totalCount;
        // For any value but "ALL" the two sides must agree: "PACK" gives true and keeps packs,
        // "SINGLE" gives false and keeps the products that are not packs.
        if (packFilter == QLatin1String("ALL") || (packFilter == QLatin1String("PACK")) == pack)
            result.rows.push_back(product);
    }
    return result;
}

void toggleSelectAll(QSet<QString> &selected, const std::vector<Json> &rows)
{
    // Decided in a pass of its own, before any change. With a picked and b not, both end up
    // picked; the next call clears both. An empty list changes nothing.
    bool all = true;
    for (const Json &row : rows)
        all = all && selected.contains(jsonText(row, "id"));
    for (const Json &row : rows) {
        if (all)
            selected.remove(jsonText(row, "id"));
        else
            selected.insert(jsonText(row, "id"));
    }
}

std::vector<Json> pickedProducts(const std::vector<Json> &all, const QSet<QString> &selected)
{
    std::vector<Json> picked;
    for (const Json &product : all)
        if (selected.contains(jsonText(product, "id")))
            picked.push_back(product);
    return picked;
}

// Text fields are copied as they are, null included, while a null price or cost becomes 0. The
// category comes from the caller and not from the central product, and each new product starts
// active with stock 0.
Json importMap(const Json &adminProduct, const std::optional<QString> &categoryId)
{
    const auto orNull = [&adminProduct](const char *key) { return jsonMember(adminProduct, key); };
    const auto orZero = [&adminProduct](const char *key) {
        const Json &value = jsonMember(adminProduct, key);
        return value.is_null() ? Json(0) : value;
    };
    Json map = Json::object();
    map["category_id"] = categoryId ? Json(categoryId->toStdString()) : Json();
    map["barcode"] = orNull("barcode");
    map["sku"] = orNull("sku");
    map["name"] = orNull("name");
    map["description"] = orNull("description");
    map["image_url"] = orNull("image_url");
    map["price"] = orZero("price");
    map["cost_price"] = orZero("cost_price");
    map["is_active"] = true;
    map["stock"] = 0;
    return map;
}

Json importReport(const QStringList &acceptedIds)
{
    Json ids = Json::array();
    for (const QString &id : acceptedIds)
        ids.push_back(id.toStdString());
    return Json{{"action", "increment_import"}, {"product_ids", ids}};
}

ImportOutcome importOutcome(int accepted, int total)
{
    // One accepted product is enough for success: 3 of 5 reports 3, and the total appears only in
    // the failure text.
    if (accepted == 0)
        return {false, QStringLiteral("นำเข้าสินค้าไม่สำเร็จ (0/%1 รายการ)").arg(total)};
    return {true, QStringLiteral("นำเข้าสินค้าสำเร็จ %1 รายการ!").arg(accepted)};
}

} // namespace app::catalogue
