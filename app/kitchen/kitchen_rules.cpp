/*
 * Turns the kitchen server's JSON into what the display shows and sends: sorted orders, card
 * texts, grid sizes and printer tickets. Replies are decoded once and checked before use, and
 * orders stay raw Json that the text functions read field by field when a card needs them. The
 * functions share no state and can be called in any order.
 */
#include "app/kitchen/kitchen_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "engine/json_decode.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace app::kitchen {

namespace {

// The view borrows the response's bytes with their explicit length, so the body is not copied
// before parsing.
Json decodeBody(const HttpResponse &response)
{
    return jsondecode::decodeOrDiscarded(std::string_view(response.body.constData(), size_t(response.body.size())));
}

} // namespace

// The checks run from the outside in, and the first that fails returns with `ok` false, an error
// text and both lists empty.
OrdersReply parseOrdersReply(const HttpResponse &response)
{
    OrdersReply reply;
    if (response.statusCode != 200) {
        reply.error = QStringLiteral("API Error: ") + QString::number(response.statusCode);
        return reply;
    }
    const Json body = decodeBody(response);
    if (body.is_discarded() || !body.is_object()) {
        reply.error = QStringLiteral("the reply is not JSON");
        return reply;
    }
    // Only the JSON boolean passes; the text "true" or the number 1 counts as a failure.
    if (jsonMember(body, "success") != Json(true)) {
        const QString error = jsonText(jsonMember(body, "error"));
        reply.error = error.isEmpty() ? QStringLiteral("เกิดข้อผิดพลาดจาก API") : error;
        return reply;
    }
    // Refers into `body`, which has to outlive the loop; the lists receive copies.
    const Json &data = jsonMember(body, "data");
    if (!data.is_array()) {
        reply.error = QStringLiteral("data is not a list");
        return reply;
    }
    for (const Json &order : data) {
        const Json &status = jsonMember(order, "status");
        if (status == Json("pending"))
            reply.orders.pending << order;
        else if (status == Json("preparing"))
            reply.orders.preparing << order;
    }
    // Reached with an empty list too, so `ok` tells "no orders" apart from a failed request.
    reply.ok = true;
    return reply;
}

bool changeAccepted(const HttpResponse &response)
{
    return jsonMember(decodeBody(response), "success") == Json(true);
}

// A width of 1000 gives 3 columns and cards of (1000 - 2 * 12) / 3 = 325.3. The gaps do not count
// when choosing the columns, so cards can be narrower than kColumnWidth: 900 also gives 3, each
// 292 wide. Below 300 the minimum of one column avoids a division by zero.
Grid gridFor(double width)
{
    Grid grid;
    grid.columns = std::max(1, int(std::floor(width / kColumnWidth)));
    grid.cardWidth = (width - (grid.columns - 1) * kGap) / grid.columns;
    return grid;
}

QString formatTime(const Json &createdAt)
{
    // get<std::string>() throws on any other type, so this test has to come first.
    if (!createdAt.is_string())
        return QString();
    const QString text = QString::fromStdString(createdAt.get<std::string>()).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return QString();
    // A time with an offset is converted: 02:05Z reads 09:05 on a till at UTC+7. Text without an
    // offset is already taken as local time.
    return time.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(" น.");
}

QString tableBadge(const Json &order)
{
    // Only null becomes the dash; an empty label does not.
    const Json &label = jsonMember(order, "table_label");
    return label.is_null() ? QStringLiteral("-") : jsonText(label).toUpper();
}

QString quantityText(const Json &item)
{
    return jsonText(jsonMember(item, "quantity")) + QLatin1Char('x');
}

QString productName(const Json &item)
{
    const Json &name = jsonMember(item, "product_name");
    return name.is_null() ? QStringLiteral("ไม่ระบุชื่อ") : jsonText(name);
}

std::optional<QString> variantLine(const Json &item)
{
    const Json &variant = jsonMember(item, "variant");
    // The match is exact, so "Normal" with a capital still gets a line.
    if (variant.is_null() || variant == Json("normal"))
        return std::nullopt;
    return jsonText(variant);
}

std::optional<QString> noteTag(const Json &item)
{
    const QString note = jsonText(jsonMember(item, "note")).trimmed();
    if (note.isEmpty())
        return std::nullopt;
    return note;
}

bool isCancelledItem(const Json &item)
{
    return jsonMember(item, "status") == Json("cancelled");
}

// Every status other than "cancelled" toggles to "cancelled", an empty one included, in line with
// the exact test in isCancelledItem().
QString toggledStatus(const QString &current)
{
    return current == QLatin1String("cancelled") ? QStringLiteral("active") : QStringLiteral("cancelled");
}

// Copies the fields it needs, so the ticket stays valid after the order is gone. Items are passed
// on unfiltered, cancelled ones included.
Json kitchenTicket(const Json &order)
{
    const Json &label = jsonMember(order, "table_label");
    const Json &items = jsonMember(order, "order_items");
    Json ticket = Json::object();
    ticket["is_kitchen_ticket"] = true;
    // The label keeps its own case here and falls back to "Walk-in", unlike the badge on the card.
    ticket["table_label"] = label.is_null() ? Json("Walk-in") : label;
    ticket["order_id"] = jsonMember(order, "id");
    // The ticket's items are a list in every case, empty if the order has none.
    ticket["items"] = items.is_array() ? items : Json::array();
    ticket["created_at"] = jsonMember(order, "created_at");
    ticket["cashier_name"] = "Kitchen System";
    return ticket;
}

std::optional<QString> textId(const Json &record, const char *key)
{
    const Json &id = jsonMember(record, key);
    // A numeric id is not converted: 42 gives none, "42" gives the text.
    if (!id.is_string())
        return std::nullopt;
    return QString::fromStdString(id.get<std::string>());
}

} // namespace app::kitchen
