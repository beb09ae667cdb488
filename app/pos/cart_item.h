#pragma once

#include "app/pos/pos_pricing.h"
#include "engine/json.h"

#include <QString>

// The records of the sales screen's cart: walk-in lines (`CartItem`), lines added to a table's order,
// topping entries, and the small readers every cart rule shares. Records are JSON maps, keys in the order
// in which they are built.
namespace app::pos {

// A new UUID version 4, lower case, without braces.
QString newUuid();
// Now in UTC as ISO-8601 with microseconds ("2026-12-14T18:59:01.123000Z").
QString nowIsoUtc();

// A value as trimmed text; none when it is missing, empty or "null" in any letter case.
std::optional<QString> nonEmptyText(const Json &value);
// Ids compared by their text form, so 5 and "5" are equal.
bool sameId(const Json &a, const Json &b);

// A list's map entries (copied); a non-blank JSON text of a list likewise; anything else an empty list.
Json decodeToppingsList(const Json &value);
// `status` in lower case is "cancelled".
bool isCancelledItem(const Json &line);

// A new walk-in line from a product, size, price and option note (null for none).
Json newCartItem(const QString &orderId, const Json &product, const QString &size, const PriceBreakdown &price,
                 const Json &note);
// The price a walk-in line carries, as the cart shows it: `price`, `original_price` and `discount` (0 when
// unreadable) and `promotion_snapshot`.
PriceBreakdown linePrice(const Json &line);
// A new line for the selected table group's order, kept in memory until payment.
Json newTableOrderItem(const QString &groupId, const Json &product, const QString &size,
                       const PriceBreakdown &price, const Json &note);
// The first line of `lines` that is the same product, size and note (a missing note reads as "").
// Walk-in lines compare `id`; table lines compare `product_id` and only match local, active lines.
int findWalkInLine(const Json &lines, const Json &product, const QString &size, const Json &note);
int findLocalTableLine(const Json &lines, const Json &product, const QString &size, const Json &note);

// A stored `order_items` row of a walk-in draft back as a cart line; `products` gives the picture.
Json cartItemFromDraftRow(const QString &orderId, const Json &row, const Json &products);

// The `sub` claim of an access token; "unknown" when the token does not read.
QString currentUserId(const QString &accessToken);
// `id` when it is a UUID, else none.
std::optional<QString> uuidOrNull(const QString &id);
// currentUserId when it is a UUID, else none.
std::optional<QString> currentUserUuidOrNull(const QString &accessToken);

} // namespace app::pos
