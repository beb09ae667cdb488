#pragma once

#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the sales screen's components derive from the records they are given: line amounts, chip texts,
// picture addresses, table-row figures and the product grid's geometry. No widgets, so tests call them alone.
namespace app::pos::view {

using Money = std::function<QString(double)>;

// A number or a number text; `fallback` for anything else.
double number(const Json &value, double fallback);
// An item that is itself a topping sold on its own.
bool isStandaloneTopping(const Json &item, const Json &toppings);
// "พิเศษ", "จัมโบ้", the size in capitals, or "" for the normal size.
QString sizeChipText(const Json &variant);
// Name, " xN" above one, " +amount" when priced.
QString toppingChipText(const Json &topping, const Money &money);
// A line's quantity: `quantity`, else `qty`, else 1.
double quantityOf(const Json &item);
// The rate as the summary writes it: "7", "7.50".
QString vatRateText(double rate);

// The picture address of a product or line (`image_url`, `image_name`, else `image`): an address as given,
// or a bare name under the picture bucket; "" for blank or "null".
QString pictureUrl(const Json &record);
// The local picture file, when it exists.
QString localPicture(const Json &record);

// The table list's figures of one group.
QString shortTableLabel(const Json &group);
int tableItemsCount(const Json &group);
// What the table will be charged, toppings included (the cart's own total of the group); the group's
// `total_price` when it has no items.
double tableAmount(const Json &group);

// Product grid geometry. `wide`: the window is at least 768 wide.
int maxCellWidth(const QString &productSize, bool wide);
int gridColumns(int availableWidth, const QString &productSize, bool wide);
int columnGap(bool wide);
double cellAspect(const QString &productSize, bool showImages);

// A card's side padding, name and price text sizes for its width.
struct CardText {
    double padding;
    double nameSize;
    double priceSize;
};
CardText cardText(double cardWidth, bool withPicture);

} // namespace app::pos::view
