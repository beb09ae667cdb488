#pragma once

#include "devserver/dev_server.h"
#include "devserver/route_json.h"
#include "engine/json.h"

#include <QDateTime>

#include <string>

namespace devserver::history {

using routejson::member;
using routejson::text;
QDateTime parseTime(const std::string &value);

// Every sale the store has, as GET "/receipts" lists them: the sales the app synced to this store through
// POST "/pos/sync" (a later cancellation marks its sale cancelled) and, for the demo café, a steady demo
// history of the last 40 days.
Json storeSales(DevServer &server, const std::string &brandId, const QDateTime &now);

// Whether a listed sale counts as sold (not voided or cancelled).
bool isCompletedSale(const Json &record);

} // namespace devserver::history
