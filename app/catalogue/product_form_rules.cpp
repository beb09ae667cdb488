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

bool flag(const Json &value, bool missing)
{
    return value.is_boolean() ? value.get<bool>() : missing;
}

Json priceOrNull(const QString &text)
{
    const std::optional<double> value = parsePrice(text);
    return value ? Json(*value) : Json();
}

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
    state.available = flag(jsonMember(initial, "is_available"), true);
    const Json &picture = jsonMember(initial, "image_name");
    if (!picture.is_null())
        state.picture = jsonText(picture);
    const Json &toppings = jsonMember(initial, "topping_group_ids");
    if (toppings.is_array())
        for (const Json &id : toppings)
            if (!jsonText(id).isEmpty())
                state.selectTopping(jsonText(id));
    state.options = decodeOptionGroups(jsonMember(initial, "options")).value_or(Json::array());
    return state;
}

void ProductFormState::selectTopping(const QString &id)
{
    if (!toppingSelection.contains(id))
        toppingSelection.append(id);
}

void ProductFormState::unselectTopping(const QString &id)
{
    toppingSelection.removeAll(id);
}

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
    if (!editing())
        return !name.isEmpty() || !price.isEmpty() || !priceSpecial.isEmpty() || !priceJumbo.isEmpty() ||
               recommended || !available || picturePicked || !toppingSelection.isEmpty() || !options.empty();
    const ProductFormState start = open(initial, Json::array());
    if (name != start.name || price != start.price || priceSpecial != start.priceSpecial ||
        priceJumbo != start.priceJumbo)
        return true;
    if (categoryId && categoryId != start.categoryId)
        return true;
    if (recommended != start.recommended || available != start.available)
        return true;
    if (picture != start.picture || picturePicked)
        return true;
    const QSet<QString> given = idSet(jsonMember(initial, "topping_group_ids"));
    const QSet<QString> chosen(toppingSelection.begin(), toppingSelection.end());
    if (chosen != given)
        return true;
    return options != start.options;
}

} // namespace app::catalogue
