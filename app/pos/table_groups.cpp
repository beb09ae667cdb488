/*
 * Gathers the unpaid orders of one table into a single group and handles the access tokens that
 * table's orders have used. unpaidTableOrders keys each order by tableIdentityForOrder and writes
 * the underscore fields that the other functions read back: sourceOrderIdsFor gets the real order
 * ids from a group, and usedTableTokensForOrder its tokens. nextTableTokensAfterPayment then
 * subtracts those from the table's own tokens. Plain orders without the underscore fields are
 * accepted as well.
 */
#include "app/pos/table_groups.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/pos/cart_item.h"
#include "app/pos/pos_pricing.h"

#include <QHash>
#include <QRandomGenerator>

namespace app::pos {

namespace {

// Key order is priority: a key whose value gives no usable text is passed over for the next one.
std::optional<QString> firstCounting(const Json &map, std::initializer_list<const char *> keys)
{
    if (!map.is_object())
        return std::nullopt;
    for (const char *key : keys) {
        if (std::optional<QString> value = nonEmptyText(jsonMember(map, key)))
            return value;
    }
    return std::nullopt;
}

void appendUnique(QStringList &list, const Json &value)
{
    if (std::optional<QString> text = nonEmptyText(value); text && !list.contains(*text))
        list.append(*text);
}

} // namespace

// A table id, on the order or in its nested `table`, wins over a token. The prefixes keep an id
// and a token with the same text from falling into one group.
std::optional<QString> tableIdentityForOrder(const Json &order)
{
    if (auto id = firstCounting(order, {"table_id", "tableId", "tableID", "table_uuid", "tableUuid", "table_uid",
                                        "tableUid"}))
        return QStringLiteral("table:") + *id;
    if (auto id = firstCounting(jsonMember(order, "table"), {"id", "uuid", "table_id"}))
        return QStringLiteral("table:") + *id;
    if (auto token = firstCounting(order, {"table_access_token", "tableAccessToken", "access_token"}))
        return QStringLiteral("token:") + *token;
    return std::nullopt;
}

Json unpaidTableOrders(const Json &unpaidOrders)
{
    Json result = Json::array();
    if (!unpaidOrders.is_array())
        return result;
    // Positions, not pointers: push_back can move the elements of `result`.
    QHash<QString, size_t> groupAt; // identity key -> position in result
    for (const Json &order : unpaidOrders) {
        // An entry that is not an object becomes an empty one, and so still yields a row of its
        // own.
        Json copy = order.is_object() ? order : Json::object();
        const std::optional<QString> key = tableIdentityForOrder(copy);
        const Json &idValue = jsonMember(copy, "id");
        const QString id = idValue.is_null() ? QString() : jsonText(idValue).trimmed();
        const Json &itemsValue = jsonMember(copy, "order_items");
        const Json items = itemsValue.is_array() ? itemsValue : Json::array();
        if (!key) {
            copy["_source_order_ids"] = id.isEmpty() ? Json::array() : Json::array({id.toStdString()});
            // Copied before `_source_orders` is added, so the stored source does not contain
            // itself.
            Json self = copy;
            copy["_source_orders"] = Json::array({std::move(self)});
            result.push_back(std::move(copy));
            continue;
        }
        auto found = groupAt.find(*key);
        if (found == groupAt.end()) {
            // The group takes its other fields, such as the label, from the first order. The
            // collected fields are then reset, because that same order is added below like later
            // ones; without the reset its items would appear twice.
            Json group = copy;
            group["id"] = (QStringLiteral("table-group-") + *key).toStdString();
            group["_table_group_key"] = key->toStdString();
            group["_source_order_ids"] = Json::array();
            group["_source_orders"] = Json::array();
            group["_table_access_tokens"] = Json::array();
            group["order_items"] = Json::array();
            group["total_price"] = 0.0;
            found = groupAt.insert(*key, result.size());
            result.push_back(std::move(group));
        }
        Json &group = result[*found];
        Json &ids = group["_source_order_ids"];
        // A blank or repeated id is not listed again, yet the order's items and total are still
        // added.
        if (!id.isEmpty() && std::find(ids.begin(), ids.end(), Json(id.toStdString())) == ids.end())
            ids.push_back(id.toStdString());
        Json &groupItems = group["order_items"];
        for (const Json &item : items)
            groupItems.push_back(item);
        // Each order counts by its items, or by its own total when it lists none (the group's items
        // alone would price such an order at 0).
        group["total_price"] = jsonMember(group, "total_price").get<double>() + orderTotal(copy);
        if (std::optional<QString> token = nonEmptyText(jsonMember(copy, "table_access_token"))) {
            Json &tokens = group["_table_access_tokens"];
            if (std::find(tokens.begin(), tokens.end(), Json(token->toStdString())) == tokens.end())
                tokens.push_back(token->toStdString());
        }
        // Moved last, since the total and the token above are read from `copy`.
        group["_source_orders"].push_back(std::move(copy));
        // Counts distinct, non-empty order ids, which can be fewer than the entries in
        // `_source_orders`.
        group["_order_count"] = ids.size();
    }
    return result;
}

QStringList sourceOrderIdsFor(const Json &order)
{
    QStringList ids;
    if (!order.is_object())
        return ids;
    const Json &sources = jsonMember(order, "_source_order_ids");
    // When the list exists it decides alone, even if empty. Falling back to `id` would return the
    // made-up "table-group-..." id of a group, which is not an order.
    if (sources.is_array()) {
        for (const Json &value : sources) {
            if (std::optional<QString> id = nonEmptyText(value))
                ids.append(*id);
        }
        return ids;
    }
    if (std::optional<QString> id = nonEmptyText(jsonMember(order, "id")))
        ids.append(*id);
    return ids;
}

QStringList uniqueTextList(const Json &values)
{
    QStringList list;
    if (!values.is_array())
        return list;
    for (const Json &value : values)
        appendUnique(list, value);
    return list;
}

// The single `access_token` is used only when the list is missing or has no usable text.
QStringList tableTokens(const Json &table)
{
    const Json &tokens = jsonMember(table, "access_tokens");
    if (tokens.is_array()) {
        QStringList list = uniqueTextList(tokens);
        if (!list.isEmpty())
            return list;
    }
    return uniqueTextList(Json::array({jsonMember(table, "access_token")}));
}

QStringList usedTableTokensForOrder(const Json &order)
{
    QStringList used;
    const Json &groupTokens = jsonMember(order, "_table_access_tokens");
    if (groupTokens.is_array()) {
        for (const Json &token : groupTokens)
            appendUnique(used, token);
    }
    const auto addTokensOf = [&used](const Json &map) {
        for (const char *key : {"table_access_token", "tableAccessToken", "access_token"})
            appendUnique(used, jsonMember(map, key));
    };
    addTokensOf(order);
    const Json &sources = jsonMember(order, "_source_orders");
    if (sources.is_array()) {
        // The sources are searched too, because `_table_access_tokens` collects only the
        // `table_access_token` spelling, and the group's own fields come from its first order.
        for (const Json &source : sources) {
            if (source.is_object())
                addTokensOf(source);
        }
    }
    return used;
}

QString generateTableToken()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // The system generator (the platform's cryptographic source), drawn without modulo bias.
    QRandomGenerator *random = QRandomGenerator::system();
    QString token;
    // Six draws from 36 characters give 2,176,782,336 possible tokens.
    for (int i = 0; i < 6; ++i)
        token.append(alphabet.at(int(random->bounded(quint32(alphabet.size())))));
    return token;
}

QStringList nextTableTokensAfterPayment(const Json &order, const Json &tables, const std::function<QString()> &newToken)
{
    const Json &tableId = jsonMember(order, "table_id");
    const Json &tableLabel = jsonMember(order, "table_label");
    const Json *table = nullptr;
    if (tables.is_array()) {
        for (const Json &candidate : tables) {
            // Either the id or the label is enough, and the first table in list order wins. The
            // null checks keep an order without an id or label from being matched on that missing
            // value.
            if ((!tableId.is_null() && sameId(jsonMember(candidate, "id"), tableId)) ||
                (!tableLabel.is_null() && sameId(jsonMember(candidate, "label"), tableLabel))) {
                table = &candidate;
                break;
            }
        }
    }
    const QStringList used = usedTableTokensForOrder(order);
    QStringList next;
    if (table) {
        // With tokens A, B and C on the table and B used, A and C remain.
        for (const QString &token : tableTokens(*table)) {
            if (!used.contains(token))
                next.append(token);
        }
    }
    // Reached when the table is not found or its tokens are used up; one fresh token is added, so
    // the result is not empty. A caller can supply its own generator through `newToken`.
    if (next.isEmpty())
        next.append(newToken ? newToken() : generateTableToken());
    return next;
}

} // namespace app::pos
