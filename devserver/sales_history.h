#pragma once

#include "devserver/route_json.h"
#include "engine/json.h"

#include <QDateTime>

#include <string>

namespace devserver::history {

using routejson::member;
using routejson::text;
QDateTime parseTime(const std::string &value);

// Every sale the store has, as GET "/receipts" lists them: a steady demo history of the last 40 days
// and the sales the app synced through POST "/pos/sync" (a later cancellation marks its sale cancelled).
Json storeSales(const Json &store, const std::string &brandId, const QDateTime &now);

// Whether a listed sale counts as sold (not voided or cancelled).
bool isCompletedSale(const Json &record);

} // namespace devserver::history
