/*
 * Turns master product and category JSON into what a screen and a form need: filter entries,
 * filtered lists, card sizes, price texts and request bodies. The functions keep no state between
 * calls; each works from its arguments and returns a new value. For the form, masterFormStart
 * fills a MasterFormInput, the error functions check its texts, masterHasUnsavedChanges compares
 * it with its start, and masterProductRecord turns it back into JSON. That last step replaces
 * unreadable numbers instead of reporting them, so the checks belong before it.
 */
#include "app/catalogue/master_rules.h"

#include "app/core/entry_rules.h"

#include "app/core/currency_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

#include <QUrl>

namespace app::catalogue {

namespace {

// The fallback replaces only null; an empty string in the record is returned as it is.
QString textOr(const Json &object, const char *key, const QString &fallback)
{
    const Json &value = jsonMember(object, key);
    return value.is_null() ? fallback : jsonText(value);
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json &value = jsonMember(object, key);
    if (value.is_null())
        return std::nullopt;
    return jsonText(value);
}

} // namespace

// The "ALL" entry comes first, so the result is never empty. Ids become text whatever their JSON
// type, so 7 turns into "7", while a null id stays null and can't be mistaken for a real
// selection.
std::vector<Json> masterCategoryEntries(const std::vector<Json> &categories)
{
    std::vector<Json> entries{Json{{"id", "ALL"}, {"name", "ทั้งหมด"}}};
    for (const Json &category : categories) {
        const Json &id = jsonMember(category, "id");
        const Json &name = jsonMember(category, "name");
        entries.push_back(Json{{"id", id.is_null() ? Json() : Json(jsonText(id).toStdString())},
                               {"name", name.is_null() ? std::string("ไม่มีชื่อ") : jsonText(name).toStdString()}});
    }
    return entries;
}

// Expects the list with the "ALL" entry. A selected id that is no longer in the list gets the same
// label as "ALL".
QString masterCategoryFilterName(const std::vector<Json> &entries, const QString &selectedId)
{
    for (const Json &entry : entries)
        if (!jsonMember(entry, "id").is_null() && jsonText(entry, "id") == selectedId)
            return textOr(entry, "name", QStringLiteral("ทั้งหมด"));
    return QStringLiteral("ทั้งหมด");
}

// A product must pass both the search and the category test, and the input order is kept. Name and
// SKU ignore case, the barcode is matched exactly as typed, and an empty query matches everything.
std::vector<Json> filterMasterProducts(const std::vector<Json> &products, const QString &query,
                                       const QString &categoryId)
{
    const QString lower = query.toLower();
    std::vector<Json> shown;
    for (const Json &product : products) {
        const bool matches = query.isEmpty() || jsonText(product, "name").toLower().contains(lower)
                             || jsonText(product, "barcode").contains(query)
                             || jsonText(product, "sku").toLower().contains(lower);
        if (!matches)
            continue;
        // Ids are compared as text, so a numeric 5 matches the selection "5". A product without a
        // category shows only when no category is chosen.
        if (categoryId != kAllCategories) {
            const Json &category = jsonMember(product, "category_id");
            if (category.is_null() || jsonText(category) != categoryId)
                continue;
        }
        shown.push_back(product);
    }
    return shown;
}

// Any size other than "large" or "small" keeps the normal values. A 1024 wide window with "large"
// gives cards up to 155 wide at aspect 0.7; at 1023 the same size gives 125.
GridMetrics masterGridMetrics(const QString &productSize, int windowWidth)
{
    const bool wide = windowWidth >= 1024;
    GridMetrics metrics{wide ? 125 : 95, 0.73, wide ? 12 : 8, wide ? 12 : 6};
    if (productSize == QLatin1String("large")) {
        metrics.maxCardWidth = wide ? 155 : 125;
        metrics.aspect = 0.7;
    } else if (productSize == QLatin1String("small")) {
        metrics.maxCardWidth = wide ? 100 : 78;
    }
    return metrics;
}

std::optional<QString> masterImageUrl(const Json &product)
{
    const Json &value = jsonMember(product, "image_url");
    if (!value.is_string())
        return std::nullopt;
    const QString url = jsonText(value).trimmed();
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

QString masterPriceText(const Json &product)
{
    return textOr(product, "price", QStringLiteral("0"));
}

// A price that doesn't parse is still shown, by passing its raw text to the formatter.
QString masterCardPrice(const Json &product)
{
    const QString text = masterPriceText(product);
    if (const std::optional<double> value = parseDecimal(text))
        return CurrencyHelper::format(*value);
    return CurrencyHelper::format(text);
}

QString masterListPrice(const Json &product)
{
    return QStringLiteral("฿") + masterPriceText(product);
}

QString masterCategoryName(const std::vector<Json> &categories, const Json &product)
{
    const Json &categoryId = jsonMember(product, "category_id");
    for (const Json &category : categories)
        if (jsonMember(category, "id") == categoryId)
            return textOr(category, "name", QStringLiteral("สินค้าทั่วไป"));
    return QStringLiteral("สินค้าทั่วไป");
}

// Empty barcodes are left out, so products without one don't count as duplicates of each other.
QSet<QString> existingBarcodes(const std::vector<Json> &products)
{
    QSet<QString> barcodes;
    for (const Json &product : products) {
        const QString barcode = jsonText(product, "barcode");
        if (!barcode.isEmpty())
            barcodes.insert(barcode);
    }
    return barcodes;
}

// Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
QString masterProductUrl(const QString &baseUrl, const QString &id)
{
    return baseUrl + QStringLiteral("/master-products/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

std::optional<double> parseDecimal(const QString &text)
{
    return parseEntryNumber(text);
}

std::optional<qint64> parseWhole(const QString &text)
{
    return parseEntryWhole(text);
}

// A new product starts with the first category, if there is one. When editing, a null category or
// picture stays unset, and categories is not read.
MasterFormInput masterFormStart(const std::vector<Json> &categories, const std::optional<Json> &initial)
{
    MasterFormInput input;
    if (!initial) {
        if (!categories.empty())
            input.categoryId = jsonText(categories.front(), "id");
        return input;
    }
    input.name = jsonText(*initial, "name");
    input.barcode = jsonText(*initial, "barcode");
    input.sku = jsonText(*initial, "sku");
    input.price = textOr(*initial, "price", QStringLiteral("0"));
    input.cost = jsonText(*initial, "cost_price");
    input.stock = textOr(*initial, "stock", QStringLiteral("0"));
    input.description = jsonText(*initial, "description");
    input.categoryId = optionalText(*initial, "category_id");
    input.imageUrl = optionalText(*initial, "image_url");
    return input;
}

std::optional<QString> masterNameError(const MasterFormInput &input)
{
    if (input.name.trimmed().isEmpty())
        return QStringLiteral("กรุณาระบุชื่อ");
    return std::nullopt;
}

// A blank price gets its own message before the number itself is checked.
std::optional<QString> masterPriceError(const MasterFormInput &input)
{
    if (input.price.trimmed().isEmpty())
        return QStringLiteral("ระบุราคา");
    return priceProblem(input.price);
}

std::optional<QString> masterCostError(const MasterFormInput &input)
{
    return priceProblem(input.cost, false);
}

std::optional<QString> masterStockError(const MasterFormInput &input, bool editing)
{
    // An edited product's stock is shown, not sent.
    return editing ? std::nullopt : stockCountProblem(input.stock);
}

// An unreadable price or stock becomes 0, but an unreadable or blank cost becomes null, which
// keeps "no cost" distinct from a cost of 0. The stock key is left out when editing.
Json masterProductRecord(const MasterFormInput &input, bool editing)
{
    Json record = Json::object();
    record["name"] = input.name.trimmed().toStdString();
    record["barcode"] = input.barcode.trimmed().toStdString();
    record["sku"] = input.sku.trimmed().toStdString();
    record["price"] = parseDecimal(input.price).value_or(0.0);
    const std::optional<double> cost = parseDecimal(input.cost);
    record["cost_price"] = cost ? Json(*cost) : Json();
    if (!editing)
        record["stock"] = parseWhole(input.stock).value_or(0);
    record["description"] = input.description.trimmed().toStdString();
    record["category_id"] = input.categoryId ? Json(input.categoryId->toStdString()) : Json();
    record["image_url"] = input.imageUrl ? Json(input.imageUrl->toStdString()) : Json();
    return record;
}

bool masterHasUnsavedChanges(const MasterFormInput &input, const std::optional<Json> &initial)
{
    if (input.picturePicked)
        return true;
    // A new form counts "0" in price and stock as untouched. The category is ignored because
    // masterFormStart may have preselected it.
    if (!initial) {
        return !input.name.isEmpty() || !input.barcode.isEmpty() || !input.sku.isEmpty() || !input.cost.isEmpty()
               || !input.description.isEmpty() || (!input.price.isEmpty() && input.price != QLatin1String("0"))
               || (!input.stock.isEmpty() && input.stock != QLatin1String("0"));
    }
    // The starting texts are rebuilt from the record, so fields compare as text: changing "10" to
    // "10.0" counts as an edit. The empty category list is enough because only a new product uses
    // it.
    const MasterFormInput start = masterFormStart({}, initial);
    if (input.name != start.name || input.barcode != start.barcode || input.sku != start.sku
        || input.cost != start.cost || input.description != start.description || input.price != start.price
        || input.stock != start.stock)
        return true;
    if (input.categoryId && input.categoryId != start.categoryId)
        return true;
    return input.imageUrl != start.imageUrl;
}

// A sort order that isn't a whole number is sent as 0.
Json masterCategoryBody(const QString &brandId, const QString &name, const QString &sortOrder)
{
    return Json{{"brand_id", brandId.toStdString()},
                {"name", name.trimmed().toStdString()},
                {"sort_order", parseWhole(sortOrder).value_or(0)}};
}

// With 3 accepted out of 5, the counts read 3/5.
QString masterBulkDeleteSummary(int accepted, int total)
{
    return QStringLiteral("ลบสินค้าสำเร็จ %1/%2 รายการ").arg(accepted).arg(total);
}

// Removes every occurrence of the prefix, not just a leading one. The text is taken by value
// because remove changes it in place.
QString withoutException(QString text)
{
    return text.remove(QStringLiteral("Exception: "));
}

} // namespace app::catalogue
