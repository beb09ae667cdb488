/*
 * Turns an item record into editable form state and back, and holds the checks made in between.
 * `open` copies the record into the state, where prices stay as typed text; `problems` and the
 * size price checks read that text, and `buildProductData` parses it into the record to store. The
 * untouched `initial` record is kept alongside, both to detect unsaved changes and to return
 * option groups that could not be read.
 */
#include "app/catalogue/product_form_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "engine/json_decode.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace app::catalogue {

namespace {

// The text an input starts with: the value's text form, empty for a missing value or "null".
QString inputText(const Json &value)
{
    if (value.is_null())
        return QString();
    const QString text = jsonText(value);
    return text == QLatin1String("null") ? QString() : text;
}

// Only a real JSON boolean counts; a number or a string such as "true" yields the `missing`
// default.
bool flag(const Json &value, bool missing)
{
    return value.is_boolean() ? value.get<bool>() : missing;
}

// Text that gives no number is stored as null rather than 0.
Json priceOrNull(const QString &text)
{
    const std::optional<double> value = parsePrice(text);
    return value ? Json(*value) : Json();
}

// Order and duplicates disappear and empty ids are skipped, matching what `open` leaves out when
// it fills the selection.
QSet<QString> idSet(const Json &ids)
{
    QSet<QString> set;
    if (ids.is_array())
        for (const Json &id : ids)
            if (!jsonText(id).isEmpty())
                set.insert(jsonText(id));
    return set;
}

} // namespace

std::optional<double> parsePrice(const QString &text)
{
    return parseEntryNumber(text);
}

// Accepts an array, or a string whose JSON text is an array. An empty result means "not readable"
// and differs from an empty array; null also ends up there, so callers that care must test for
// null first.
std::optional<Json> decodeOptionGroups(const Json &options)
{
    if (options.is_array())
        return options;
    if (options.is_string()) {
        const Json decoded = jsondecode::decodeOrDiscarded(options.get<std::string>());
        if (decoded.is_array())
            return decoded;
    }
    return std::nullopt;
}

// For a new item only the category is filled in, with the first one in the list; an empty list
// leaves it alone.
ProductFormState ProductFormState::open(const Json &initial, const Json &categories)
{
    ProductFormState state;
    state.initial = initial.is_object() ? initial : Json();
    if (!state.editing()) {
        if (categories.is_array() && !categories.empty())
            state.categoryId = jsonText(jsonMember(categories.front(), "id"));
        return state;
    }
    state.name = inputText(jsonMember(initial, "name"));
    state.price = inputText(jsonMember(initial, "price"));
    state.priceSpecial = inputText(jsonMember(initial, "price_special"));
    state.priceJumbo = inputText(jsonMember(initial, "price_jumbo"));
    const Json &category = jsonMember(initial, "category_id");
    if (!category.is_null())
        state.categoryId = jsonText(category);
    state.recommended = flag(jsonMember(initial, "is_recommended"), false);
    // The defaults differ on purpose of the field: a record that lacks this flag counts as
    // available, while one lacking `is_recommended` counts as not recommended.
    state.available = flag(jsonMember(initial, "is_available"), true);
    const Json &picture = jsonMember(initial, "image_name");
    if (!picture.is_null())
        state.picture = jsonText(picture);
    const Json &toppings = jsonMember(initial, "topping_group_ids");
    if (toppings.is_array())
        for (const Json &id : toppings)
            if (!jsonText(id).isEmpty())
                state.selectTopping(jsonText(id));
    // Unreadable groups look like an empty list in the form. `buildProductData` goes back to
    // `initial` to tell the two cases apart.
    state.options = decodeOptionGroups(jsonMember(initial, "options")).value_or(Json::array());
    return state;
}

// Keeps each id once, in the order of first selection.
void ProductFormState::selectTopping(const QString &id)
{
    if (!toppingSelection.contains(id))
        toppingSelection.append(id);
}

void ProductFormState::unselectTopping(const QString &id)
{
    toppingSelection.removeAll(id);
}

// An empty map means nothing was refused. The keys are field names that the form uses to look up
// the message for each input.
std::map<QString, QString> ProductFormState::problems() const
{
    std::map<QString, QString> found;
    if (name.trimmed().isEmpty())
        found["name"] = QStringLiteral("กรุณากรอกชื่อเมนู");
    if (!categoryId)
        found["category"] = QStringLiteral("กรุณาเลือกหมวดหมู่");
    if (const std::optional<QString> problem = priceProblem(price))
        found["price"] = *problem;
    if (const std::optional<QString> problem = priceProblem(priceSpecial, false))
        found["price_special"] = *problem;
    if (const std::optional<QString> problem = priceProblem(priceJumbo, false))
        found["price_jumbo"] = *problem;
    return found;
}

// A negative price is a discount and may not push the cheapest size below zero. With prices 50, 40
// and 60 the lowest is 40, so -40 passes and -45 is refused.
std::optional<QString> ProductFormState::toppingChoiceProblem(const QString &priceText) const
{
    if (const std::optional<QString> problem = toppingPriceProblem(priceText))
        return problem;
    const double off = parseEntryNumber(priceText).value_or(0);
    std::optional<double> lowest = parsePrice(price);
    // A size priced at 0 or left blank does not lower the limit. If the normal price cannot be
    // read, `lowest` stays empty and the discount check is skipped.
    for (const QString &size : {priceSpecial, priceJumbo})
        if (const std::optional<double> value = parsePrice(size); value && *value > 0 && lowest)
            lowest = std::min(*lowest, *value);
    if (off < 0 && lowest && *lowest + off < 0)
        return QStringLiteral("ลดได้ไม่เกินราคาเมนู ฿%1 (ราคาจะต่ำกว่า 0 บาท)").arg(entryFigure(*lowest));
    return std::nullopt;
}

// The comparison is strict: with a normal price of 50, a special price of 45 is listed and a jumbo
// price of 50 is not. Without a readable normal price the list is empty.
std::vector<std::pair<QString, double>> ProductFormState::sizePricesBelowNormal() const
{
    std::vector<std::pair<QString, double>> below;
    const std::optional<double> normal = parsePrice(price);
    if (!normal)
        return below;
    for (const auto &[field, text] : {std::pair{QStringLiteral("price_special"), priceSpecial},
                                      std::pair{QStringLiteral("price_jumbo"), priceJumbo}}) {
        const std::optional<double> size = parsePrice(text);
        // 0 (or blank) offers no such size at the till.
        if (size && *size > 0 && *size < *normal)
            below.emplace_back(field, *size);
    }
    return below;
}

// Makes sense only when `sizePricesBelowNormal` is not empty; otherwise the sentence names no
// size.
QString ProductFormState::sizePriceQuestion() const
{
    QStringList sizes;
    for (const auto &[field, value] : sizePricesBelowNormal())
        sizes << (field == QLatin1String("price_special") ? QStringLiteral("พิเศษ") : QStringLiteral("จัมโบ้"))
                     + QStringLiteral(" ฿") + entryFigure(value);
    return QStringLiteral("ราคาไซส์ %1 ต่ำกว่าราคาปกติ ฿%2 หน้าร้านจะคิดราคาไซส์ตามที่กรอกนี้ ไม่ได้บวกเพิ่มจากราคาปกติ "
                          "บันทึกราคานี้หรือไม่?")
        .arg(sizes.join(QStringLiteral(", ")), entryFigure(parsePrice(price).value_or(0)));
}

// Does no checking of its own: an unreadable normal price becomes 0 and a missing category null,
// so `problems` has to be consulted before the result is saved.
Json ProductFormState::buildProductData() const
{
    Json record = Json::object();
    record["name"] = name.trimmed().toStdString();
    record["category_id"] = categoryId ? Json(categoryId->toStdString()) : Json();
    record["price"] = parsePrice(price).value_or(0.0);
    record["price_special"] = priceOrNull(priceSpecial);
    record["price_jumbo"] = priceOrNull(priceJumbo);
    record["is_recommended"] = recommended;
    record["is_available"] = available;
    Json toppings = Json::array();
    // A group the back end has not stored yet has no id another record may name.
    for (const QString &id : toppingSelection)
        if (!id.startsWith(QLatin1String("temp_")))
            toppings.push_back(id.toStdString());
    record["topping_group_ids"] = std::move(toppings);
    // Stays null for a new item, so the fallback below applies only to a record being edited. Once
    // the user adds a group, `options` is no longer empty and replaces the unreadable value.
    const Json &given = editing() ? jsonMember(initial, "options") : Json();
    // Groups the form could not read are sent back as they came, never replaced by an empty list.
    if (options.empty() && !given.is_null() && !decodeOptionGroups(given))
        record["options"] = given;
    else
        record["options"] = options;
    record["image_name"] = picture ? Json(picture->toStdString()) : Json();
    return record;
}

bool ProductFormState::hasUnsavedChanges() const
{
    // The category is not counted, because `open` preselects one before the user has done
    // anything.
    if (!editing())
        return !name.isEmpty() || !price.isEmpty() || !priceSpecial.isEmpty() || !priceJumbo.isEmpty() ||
               recommended || !available || picturePicked || !toppingSelection.isEmpty() || !options.empty();
    // Opening `initial` again gives the same text conversions as the form started with, so only
    // real edits differ. The category list is not used for an existing item, hence the empty
    // array.
    const ProductFormState start = open(initial, Json::array());
    if (name != start.name || price != start.price || priceSpecial != start.priceSpecial ||
        priceJumbo != start.priceJumbo)
        return true;
    if (categoryId && categoryId != start.categoryId)
        return true;
    if (recommended != start.recommended || available != start.available)
        return true;
    // A newly picked picture counts even if its name equals the old one.
    if (picture != start.picture || picturePicked)
        return true;
    // Compared as sets, so unticking a topping group and ticking it again is no change although
    // its position moved.
    const QSet<QString> given = idSet(jsonMember(initial, "topping_group_ids"));
    const QSet<QString> chosen(toppingSelection.begin(), toppingSelection.end());
    if (chosen != given)
        return true;
    // Both sides are decoded, so options that arrived as a JSON string do not count as changed by
    // themselves.
    return options != start.options;
}

} // namespace app::catalogue
