/*
 * Settles a paid bill in the server's document. belongsTo lets a caller turn a bill down before
 * anything is closed; close moves the bill's open orders to the paid list, records its tokens as
 * used and frees the table. Whether it found orders to move or tokens to record tells a first call
 * from a repeated one, so the table is handled last.
 */
#include "devserver/table_closing.h"

#include "devserver/route_json.h"
#include "devserver/store_data.h"

#include <QRandomGenerator>

#include <algorithm>

namespace devserver::tableclosing {

namespace {

using routejson::member;
using routejson::text;

// A table token is an ordering credential: drawn from the system's generator.
std::string freshTableToken()
{
    // I, O, 0 and 1 are left out, which leaves 32 characters. sizeof counts the closing zero too,
    // hence the 1 taken off below; bounded() stops short of its limit, so the index runs from 0 to
    // 31.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string token;
    for (int i = 0; i < 6; ++i)
        token += alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return token;
}

bool listed(const std::vector<std::string> &ids, const Json &order)
{
    return std::find(ids.begin(), ids.end(), text(member(order, "id"))) != ids.end();
}

// The order sits at the paid table: the same table id, or, where either has none, the same label.
bool atTable(const Json &order, const PaidTable &paid)
{
    const std::string id = text(member(order, "table_id"));
    if (!id.empty() && !paid.tableId.empty())
        return id == paid.tableId;
    // Reached when the order or the bill has no table id. Two empty labels are no match, so an
    // order with neither id nor label stays open.
    const std::string label = text(member(order, "table_label"));
    return !label.empty() && label == paid.tableLabel;
}

bool holds(const Json &list, const Json &value)
{
    return list.is_array() && std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// A listed order that is no longer open is no objection, nor is a table without a "brand_id".
bool belongsTo(DevServer &server, const std::string &storeId, const PaidTable &paid)
{
    const Json &open = member(server.store(), "unpaid_orders");
    if (open.is_array())
        for (const Json &order : open)
            if (listed(paid.orderIds, order) && text(member(order, "brand_id")) != storeId)
                return false;
    for (const Json &table : stores::listOf(server, storeId, "tables"))
        if (text(member(table, "id")) == paid.tableId && !text(member(table, "brand_id")).empty() &&
            text(member(table, "brand_id")) != storeId)
            return false;
    return true;
}

Closed close(DevServer &server, const std::string &storeId, const PaidTable &paid)
{
    // Every list is made before any is held: adding a key to the document moves its members.
    for (const char *list : {"unpaid_orders", "paid_table_orders", "used_table_tokens"})
        if (!server.store()[list].is_array())
            server.store()[list] = Json::array();
    // Called for its effect only: the demo store's "tables" is a key at the top of the document,
    // and making it later would move the lists held below.
    stores::listOf(server, storeId, "tables");
    Json &open = server.store()["unpaid_orders"];
    Json &tables = stores::listOf(server, storeId, "tables");
    Json &closedOrders = server.store()["paid_table_orders"];
    Json &spent = server.store()["used_table_tokens"];

    Closed closed;
    for (auto it = open.begin(); it != open.end();) {
        if (!listed(paid.orderIds, *it) || text(member(*it, "brand_id")) != storeId || !atTable(*it, paid)) {
            ++it;
            continue;
        }
        // The copy is taken first, as erase destroys the element. erase returns the one after it,
        // so this path does not step the iterator itself.
        Json order = *it;
        order["status"] = "paid";
        order["paid_at"] = paid.paidAt;
        closedOrders.push_back(order);
        closed.orders.push_back(std::move(order));
        it = open.erase(it);
    }
    // Tokens spent earlier and repeats within the bill are left out: A, A, B with B already spent
    // leaves only A.
    Json newlySpent = Json::array();
    if (paid.usedTokens.is_array())
        for (const Json &token : paid.usedTokens)
            if (!holds(spent, token) && !holds(newlySpent, token))
                newlySpent.push_back(token);
    for (const Json &token : newlySpent)
        spent.push_back(token);

    for (Json &table : tables) {
        if (paid.tableId.empty() || text(member(table, "id")) != paid.tableId)
            continue;
        const Json &tokens = member(table, "access_tokens");
        // Closed already (by the other call): the table may have a new guest by now, and keeps what it has.
        if (closed.orders.empty() && newlySpent.empty()) {
            closed.nextTokens = tokens.is_array() ? tokens : Json::array();
            continue;
        }
        // With tokens A and B and A used, the table keeps B; with both used it gets a new one, so
        // a closed table is never left without a token.
        Json kept = Json::array();
        if (tokens.is_array())
            for (const Json &token : tokens)
                if (!holds(paid.usedTokens, token))
                    kept.push_back(token);
        if (kept.empty())
            kept.push_back(freshTableToken());
        table["access_tokens"] = kept;
        table["access_token"] = kept.front();
        table["status"] = "available";
        closed.nextTokens = kept;
    }
    return closed;
}

} // namespace devserver::tableclosing
