#pragma once

#include "engine/json.h"

namespace app::pos {

// What the table selector shows, published whole by the sales screen: copies of its tables and open
// orders, and whether a "/pos/init" fetch is running.
struct TableSelectorData {
    Json tables = Json::array();
    Json unpaidOrders = Json::array();
    bool isLoading = true;
};

} // namespace app::pos
