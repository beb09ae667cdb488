#pragma once

#include "engine/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app::catalogue {

// One entry of the category filter: "ALL" first, then the fetched categories.
struct CategoryChoice {
    QString id;
    QString name;
};
std::vector<CategoryChoice> categoryChoices(const Json &categories);
// The chosen entry's name, "ทั้งหมด" when the id is not among the choices.
QString chosenCategoryName(const std::vector<CategoryChoice> &choices, const QString &id);
// The name of the first category with this id, "เมนูทั่วไป" when none matches.
QString categoryNameOf(const Json &categories, const Json &categoryId);

// The items shown: name contains the search (any case), category "ALL" or equal as text; recommended
// first, then name lower-cased by character code, then id.
std::vector<Json> visibleProducts(const Json &products, const QString &search, const QString &categoryId);

// Card layout by the card-size preference and the whole window's width.
struct CardLayout {
    int maxWidth = 0;
    int spacing = 0;      // between cards along a row
    int runSpacing = 0;   // between rows
    double aspect = 0.73; // width / height
};
CardLayout cardLayout(const QString &cardSize, int windowWidth);

// The picture address of a card or row: none for a blank name; "http(s)://" as is; a name with "/"
// behind `imageBase`; a bare name behind `legacyBase`. Both bases end with "/".
std::optional<QString> menuImageUrl(const Json &imageName, const QString &imageBase, const QString &legacyBase);

// The grid's price: the value (numeric text read as a number) as baht; "฿0" when it is not a number.
QString gridPriceText(const Json &price);
// Whether a special or jumbo row of the list's price column is shown: present, not empty, not "null".
bool showsListPrice(const Json &price);

// The items chosen in multi-select mode; the mode ends when the last one goes.
class MenuSelection {
public:
    bool active() const { return _active; }
    const QSet<QString> &ids() const { return _ids; }
    bool contains(const QString &id) const { return _ids.contains(id); }
    void longPress(const QString &id);
    void toggle(const QString &id);
    void exit();
    // "ล้างทั้งหมด" when every visible item is chosen, else "เลือกทั้งหมด".
    QString selectAllLabel(const QStringList &visibleIds) const;
    void selectAllOrClear(const QStringList &visibleIds);

private:
    bool _active = false;
    QSet<QString> _ids;
};

// "ลบเมนูสำเร็จ 2/4 รายการ": what the back end accepted out of what was asked.
QString bulkDeleteSummary(int accepted, int asked);

} // namespace app::catalogue
