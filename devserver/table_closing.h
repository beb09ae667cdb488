#pragma once

#include "devserver/dev_server.h"
#include "engine/json.h"

#include <string>
#include <vector>

// A paid table's bill closed at the back end: its open orders move to the paid ones, the tokens they were
// placed with are spent, and the table keeps its other tokens (or gets a fresh one). Only the orders at the
// bill's own table close: one it names at another table, or at a table it cannot be matched to, stays open.
// POST "/pos/checkout" and the upload of the table's sale through POST "/pos/sync" both close it; whichever
// comes second finds nothing left to close and changes nothing.
namespace devserver::tableclosing {

struct PaidTable {
    std::vector<std::string> orderIds;
    std::string tableId;
    std::string tableLabel;
    Json usedTokens = Json::array();
    Json paidAt;
};

// Whether the listed open orders and the table are all the store's (another store's are refused whole).
bool belongsTo(DevServer &server, const std::string &storeId, const PaidTable &paid);

struct Closed {
    Json orders = Json::array();     // the orders this call closed
    Json nextTokens = Json::array(); // the table's tokens after it
};
Closed close(DevServer &server, const std::string &storeId, const PaidTable &paid);

} // namespace devserver::tableclosing
