#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace app::catalogue {

// A price input read as a decimal number (blanks around it allowed); none for anything else, a
// thousands separator included.
std::optional<double> parsePrice(const QString &text);

// The item's option groups as the form edits them: a list is copied; a JSON text that holds a list is
// decoded; anything else gives none.
std::optional<Json> decodeOptionGroups(const Json &options);

// What the product form holds, without its widgets: filled from the item, turned into the record.
struct ProductFormState {
    Json initial;                      // the edited item; null when creating
    QString name;
    QString price;
    QString priceSpecial;
    QString priceJumbo;
    std::optional<QString> categoryId;
    bool recommended = false;
    bool available = true;
    QStringList toppingSelection;      // insertion order, no repeats
    Json options = Json::array();
    std::optional<QString> picture;    // becomes `image_name`
    bool picturePicked = false;

    bool editing() const { return !initial.is_null(); }

    // The form as it opens for `initial` (null: a new item; the first category is chosen).
    static ProductFormState open(const Json &initial, const Json &categories);

    void selectTopping(const QString &id);
    void unselectTopping(const QString &id);

    // Why each field is refused, by field ("name", "category", "price", "price_special", "price_jumbo"):
    // a name, a category and a normal price are required; every price is a price (0 up to the cap).
    std::map<QString, QString> problems() const;
    bool valid() const { return problems().empty(); }
    // Why a topping choice price typed in this form is refused: not a price, or one that takes more off
    // than the item's lowest price (the item would cost less than ฿0).
    std::optional<QString> toppingChoiceProblem(const QString &priceText) const;
    // The size prices typed above 0 and below the normal one, special before jumbo, by field ("price_special",
    // "price_jumbo"). The form labels them "(+)", but the till sells a size at its own price, not on top.
    std::vector<std::pair<QString, double>> sizePricesBelowNormal() const;
    // The question asked about them before saving, with the price the till will charge for each.
    QString sizePriceQuestion() const;
    // The `MenuProduct` record, keys in order; never `id`. Group ids still "temp_" are left out.
    Json buildProductData() const;
    // Whether closing must ask; any edit inside the option groups counts.
    bool hasUnsavedChanges() const;
};

} // namespace app::catalogue
