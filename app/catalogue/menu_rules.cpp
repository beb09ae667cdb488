/*
 * Turns category and product JSON into what the menu screen displays, and tracks the items picked
 * in multi-select. The free functions keep no state: they read fields through jsonMember and
 * jsonText, compare ids and names as text, and return new values. MenuSelection holds an active
 * flag beside a set of ids: longPress enters the mode, toggle and selectAllOrClear change the set,
 * and exit resets both.
 */
#include "app/catalogue/menu_rules.h"

#include "app/core/currency_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"

#include <algorithm>

namespace app::catalogue {

std::vector<CategoryChoice> categoryChoices(const Json &categories)
{
    // visibleProducts tests for this same "ALL" to skip the category filter, so the two literals
    // must stay equal.
    std::vector<CategoryChoice> choices{{QStringLiteral("ALL"), QStringLiteral("ทั้งหมด")}};
    if (!categories.is_array())
        return choices;
    for (const Json &category : categories) {
        const Json &name = jsonMember(category, "name");
        choices.push_back({jsonText(jsonMember(category, "id")),
                           name.is_null() ? QStringLiteral("ไม่มีชื่อ") : jsonText(name)});
    }
    return choices;
}

QString chosenCategoryName(const std::vector<CategoryChoice> &choices, const QString &id)
{
    for (const CategoryChoice &choice : choices)
        if (choice.id == id)
            return choice.name;
    return QStringLiteral("ทั้งหมด");
}

QString categoryNameOf(const Json &categories, const Json &categoryId)
{
    const QString id = jsonText(categoryId);
    if (categories.is_array())
        for (const Json &category : categories)
            if (jsonText(jsonMember(category, "id")) == id)
                return jsonText(jsonMember(category, "name"));
    return QStringLiteral("เมนูทั่วไป");
}

std::vector<Json> visibleProducts(const Json &products, const QString &search, const QString &categoryId)
{
    std::vector<Json> shown;
    if (!products.is_array())
        return shown;
    const QString needle = search.toLower();
    const bool all = categoryId == QLatin1String("ALL");
    for (const Json &product : products) {
        // An empty search keeps every name, since contains() is true for an empty needle.
        if (!jsonText(jsonMember(product, "name")).toLower().contains(needle))
            continue;
        if (!all && jsonText(jsonMember(product, "category_id")) != categoryId)
            continue;
        shown.push_back(product);
    }
    const auto recommended = [](const Json &p) { return jsonMember(p, "is_recommended") == Json(true); };
    // Each key decides only when the earlier ones tie, and a full tie returns false, which keeps
    // the incoming order. Lower-casing puts "apple" before "Banana"; raw character codes would
    // reverse them.
    std::stable_sort(shown.begin(), shown.end(), [&recommended](const Json &a, const Json &b) {
        if (recommended(a) != recommended(b))
            return recommended(a);
        const int byName = QString::compare(jsonText(jsonMember(a, "name")).toLower(),
                                            jsonText(jsonMember(b, "name")).toLower(), Qt::CaseSensitive);
        if (byName != 0)
            return byName < 0;
        // Ids compare as text, so "10" sorts before "9".
        return jsonText(jsonMember(a, "id")) < jsonText(jsonMember(b, "id"));
    });
    return shown;
}

CardLayout cardLayout(const QString &cardSize, int windowWidth)
{
    const bool wide = windowWidth >= 768;
    CardLayout layout;
    // Any value other than "large" or "small" gets the normal widths. For "small", a window of 768
    // gives maxWidth 100 and both spacings 12, while 767 gives 78, 8 and 6.
    if (cardSize == QLatin1String("large"))
        layout.maxWidth = wide ? 155 : 125;
    else if (cardSize == QLatin1String("small"))
        layout.maxWidth = wide ? 100 : 78;
    else
        layout.maxWidth = wide ? 125 : 95;
    layout.spacing = wide ? 12 : 8;
    layout.runSpacing = wide ? 12 : 6;
    layout.aspect = cardSize == QLatin1String("large") ? 0.7 : 0.73;
    return layout;
}

std::optional<QString> menuImageUrl(const Json &imageName, const QString &imageBase, const QString &legacyBase)
{
    if (imageName.is_null())
        return std::nullopt;
    const QString name = jsonText(imageName).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Must precede the slash test: a full address also contains "/" and would get imageBase put in
    // front.
    if (name.startsWith(QLatin1String("http://")) || name.startsWith(QLatin1String("https://")))
        return name;
    if (name.contains(QLatin1Char('/')))
        return imageBase + name;
    return legacyBase + name;
}

QString gridPriceText(const Json &price)
{
    return CurrencyHelper::format(jsonNumberOr(price.is_null() ? Json(0) : price, 0));
}

bool showsListPrice(const Json &price)
{
    if (price.is_null())
        return false;
    const QString text = jsonText(price);
    return !text.isEmpty() && text != QLatin1String("null");
}

void MenuSelection::longPress(const QString &id)
{
    _active = true;
    _ids.insert(id);
}

void MenuSelection::toggle(const QString &id)
{
    // remove() reports whether the id was present, so one call both tests and deselects. Adding an
    // id below leaves _active alone; only longPress sets it.
    if (_ids.remove(id)) {
        if (_ids.isEmpty())
            _active = false;
        return;
    }
    _ids.insert(id);
}

void MenuSelection::exit()
{
    _active = false;
    _ids.clear();
}

QString MenuSelection::selectAllLabel(const QStringList &visibleIds) const
{
    return _ids.size() == visibleIds.size() ? QStringLiteral("ล้างทั้งหมด") : QStringLiteral("เลือกทั้งหมด");
}

void MenuSelection::selectAllOrClear(const QStringList &visibleIds)
{
    // Uses the same size test as selectAllLabel so that the action matches the label; change both
    // together.
    if (_ids.size() == visibleIds.size()) {
        exit();
        return;
    }
    for (const QString &id : visibleIds)
        _ids.insert(id);
}

QString bulkDeleteSummary(int accepted, int asked)
{
    return QStringLiteral("ลบเมนูสำเร็จ %1/%2 รายการ").arg(accepted).arg(asked);
}

} // namespace app::catalogue
