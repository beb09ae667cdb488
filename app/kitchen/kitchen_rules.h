#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// The kitchen display's rules without widgets: the reply of GET "/kitchen/orders" split into its two
// tabs, the card grid, the texts of a card and the kitchen ticket of an order.
namespace kitchen {

struct KitchenOrders {
    QList<Json> pending;
    QList<Json> preparing;
};
struct OrdersReply {
    bool ok = false;
    QString error; // logged, never shown
    KitchenOrders orders;
};
// HTTP 200, `success` true and `data` a list; orders of other statuses are dropped, reply order kept.
OrdersReply parseOrdersReply(const HttpResponse &response);

// Whether a change was taken: a JSON reply with `success` true (the HTTP status is not looked at).
bool changeAccepted(const HttpResponse &response);

struct Grid {
    int columns = 1;
    double cardWidth = 0;
};
inline constexpr int kColumnWidth = 300;
inline constexpr int kGap = 12;
Grid gridFor(double width);

// "09:05 น." in local time; "" when the text is missing or no time.
QString formatTime(const Json &createdAt);
// The badge of the card: the table label as text in capitals, "-" when missing.
QString tableBadge(const Json &order);
// "2x"
QString quantityText(const Json &item);
QString productName(const Json &item);
// The size line, none for the plain size "normal" or no variant.
std::optional<QString> variantLine(const Json &item);
// The note tag, none when blank.
std::optional<QString> noteTag(const Json &item);
bool isCancelledItem(const Json &item);
// What a tap on an item's toggle sends: "active" for a cancelled item, else "cancelled".
QString toggledStatus(const QString &current);

// The ticket the printer service lays out as a kitchen ticket.
Json kitchenTicket(const Json &order);

// An id that is text, or none (the button that needs it then does nothing).
std::optional<QString> textId(const Json &record, const char *key = "id");

} // namespace kitchen

} // namespace app
