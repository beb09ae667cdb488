/*
 * Turns JSON records of products, order lines and tables into the figures, texts and sizes that
 * the sales screen shows. The functions keep no state and can be called in any order. Several
 * build on each other: chip texts and table counts read quantities through quantityOf, which reads
 * through number, and gridColumns uses maxCellWidth and columnGap.
 */
#include "app/pos/pos_view_values.h"

#include "app/core/cors_proxy.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/json_number.h"
#include "app/pos/cart_item.h"
#include "app/pos/pos_pricing.h"
#include "app/pos/pos_screen_state.h"

#include <QFileInfo>

#include <cmath>

namespace app::pos::view {

double number(const Json &value, double fallback)
{
    return jsonNumberOr(value, fallback);
}

// Tries three signs in turn. The explicit flag wins; next comes a line with toppings, no
// product_id and an id starting with "topping:"; last, a line without product_id whose single
// topping bears the line's own name.
bool isStandaloneTopping(const Json &item, const Json &toppings)
{
    if (jsonMember(item, "is_pos_topping_standalone") == Json(true))
        return true;
    const Json &productId = jsonMember(item, "product_id");
    if (productId.is_null() && !toppings.empty() && jsonText(item, "id").startsWith(QLatin1String("topping:")))
        return true;
    if (!productId.is_null())
        return false;
    if (toppings.size() != 1)
        return false;
    const Json &topping = toppings.front();
    const Json &toppingName = jsonFirstPresent(topping, {"topping_name", "name"});
    return jsonText(jsonFirstPresent(item, {"name", "product_name"})) == jsonText(toppingName);
}

QString sizeChipText(const Json &variant)
{
    const QString size = jsonText(variant);
    const QString lower = size.toLower();
    if (size.isEmpty() || lower == QLatin1String("normal"))
        return {};
    if (lower == QLatin1String("special"))
        return QStringLiteral("พิเศษ");
    if (lower == QLatin1String("jumbo"))
        return QStringLiteral("จัมโบ้");
    return size.toUpper();
}

double quantityOf(const Json &item)
{
    return number(jsonFirstPresent(item, {"quantity", "qty"}), 1);
}

QString toppingChipText(const Json &topping, const Money &money)
{
    QString text = jsonText(jsonFirstPresent(topping, {"topping_name", "name"}));
    const double quantity = quantityOf(topping);
    const double price = number(jsonMember(topping, "price"), 0);
    // A quantity of 2 at price 10 adds " x2" and then " +" with the formatted 20; a quantity of 1
    // adds no count.
    if (quantity > 1)
        text += QStringLiteral(" x") + QString::number(qint64(std::trunc(quantity)));
    if (price > 0)
        text += QStringLiteral(" +") + money(price * quantity);
    return text;
}

QString vatRateText(double rate)
{
    if (rate == std::trunc(rate))
        return QString::number(qint64(rate));
    return QString::number(rate, 'f', 2);
}

QString pictureUrl(const Json &record)
{
    // The state's reading of `image_url` and `image_name`; a bare `image` counts as a third choice.
    Json probe = record;
    // Only when neither usual field has a value is `image` put in the place of `image_url`, so
    // that it goes through the same address reading as the others.
    if (jsonFirstPresent(record, {"image_url", "image_name"}).is_null() && !jsonMember(record, "image").is_null())
        probe = Json{{"image_url", jsonMember(record, "image")}};
    const std::optional<QString> url = PosScreenState::_productImageUrl(probe);
    return url ? wrapWebCorsProxy(*url) : QString();
}

QString localPicture(const Json &record)
{
    const QString path = jsonText(record, "local_image_path");
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return path;
}

QString shortTableLabel(const Json &group)
{
    const Json &label = jsonMember(group, "table_label");
    QString text = label.is_null() ? QStringLiteral("-") : jsonText(label).trimmed();
    const QString prefix = QStringLiteral("โต๊ะ");
    // "โต๊ะ 5" becomes "5"; a label without the prefix is kept as trimmed.
    if (text.startsWith(prefix))
        text = text.mid(prefix.size()).trimmed();
    return text;
}

int tableItemsCount(const Json &group)
{
    const Json &items = jsonMember(group, "order_items");
    if (!items.is_array())
        return 0;
    qint64 count = 0;
    // Cancelled lines and entries that are not objects are left out. Each quantity loses its
    // fraction before it is added, so two lines of 1.5 count as 2.
    for (const Json &item : items)
        if (item.is_object() && !isCancelledItem(item))
            count += qint64(std::trunc(quantityOf(item)));
    return int(count);
}

double tableAmount(const Json &group)
{
    return orderTotal(group);
}

int maxCellWidth(const QString &productSize, bool wide)
{
    if (productSize == QLatin1String("large"))
        return wide ? 155 : 125;
    if (productSize == QLatin1String("small"))
        return wide ? 100 : 78;
    return wide ? 125 : 95;
}

int columnGap(bool wide)
{
    return wide ? 8 : 6;
}

int gridColumns(int availableWidth, const QString &productSize, bool wide)
{
    const int maxWidth = maxCellWidth(productSize, wide);
    const int gap = columnGap(wide);
    // This first estimate can be one short. With 931 available, a maximum of 125 and a gap of 8 it
    // gives 7 columns of 126.1, so the loop moves on to 8 columns of 109.4.
    int columns = qMax(1, int(std::ceil(availableWidth / double(maxWidth + gap))));
    // Shared equally after the gaps, no cell may come out wider than the maximum.
    while ((availableWidth - (columns - 1) * gap) / double(columns) > maxWidth)
        ++columns;
    return columns;
}

double cellAspect(const QString &productSize, bool showImages)
{
    // The ratio is width over height: at 1.75 a cell 140 wide is 80 high, while the ratios below 1
    // make upright cards with room for a picture.
    if (!showImages)
        return 1.75;
    return productSize == QLatin1String("large") ? 0.70 : 0.73;
}

CardText cardText(double cardWidth, bool withPicture)
{
    // Both bounds are exclusive: a card exactly 82 wide takes the middle sizes, one of 104 the
    // largest.
    if (cardWidth < 82)
        return withPicture ? CardText{5, 6.5, 7.8} : CardText{6, 8.5, 9.5};
    if (cardWidth < 104)
        return withPicture ? CardText{6.5, 7, 8.5} : CardText{9, 9.5, 10.8};
    return withPicture ? CardText{8, 8, 9.5} : CardText{9, 10.5, 11.8};
}

} // namespace app::pos::view
