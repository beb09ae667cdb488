/*
 * Each request rebuilds the store's whole sales list, keeps the records inside the asked time
 * span, sorts them and cuts out one page. Nothing is kept between requests, so a page is a
 * position in the list as it stands then, and a sale added meanwhile can shift records to another
 * page.
 */
#include "devserver/sales_history.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace devserver {

namespace {

constexpr int kPageSize = 20;

using history::member;
using history::parseTime;
using history::storeSales;
using history::text;

} // namespace

// GET /receipts?start_date=&end_date=&page= lists the store's receipts between two UTC times, newest first,
// 20 a page: the sales synced through POST /pos/sync (a later cancellation marks its sale) and a demo history.
static RouteRegistrar receiptsRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/receipts"), Access::member, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const QDateTime start = parseTime(request.query.queryItemValue(QStringLiteral("start_date")).toStdString());
        const QDateTime end = parseTime(request.query.queryItemValue(QStringLiteral("end_date")).toStdString());
        if (!start.isValid() || !end.isValid())
            return Reply::error(400, "start_date and end_date must be ISO-8601 times");
        // There is no default page: a missing value reads as an empty string, which toInt rejects.
        bool pageOk = false;
        const int page = request.query.queryItemValue(QStringLiteral("page")).toInt(&pageOk);
        if (!pageOk || page < 1)
            return Reply::error(400, "page must be a number from 1");

        const Json all = storeSales(server, brandId, QDateTime::currentDateTime());
        std::vector<Json> inRange;
        for (const Json &record : all) {
            // Both bounds are inclusive, and a record whose time cannot be parsed is left out.
            const QDateTime at = parseTime(text(member(record, "created_at")));
            if (at.isValid() && at >= start && at <= end)
                inRange.push_back(record);
        }
        std::stable_sort(inRange.begin(), inRange.end(), [](const Json &a, const Json &b) {
            return parseTime(text(member(a, "created_at"))) > parseTime(text(member(b, "created_at")));
        });
        // Page 3 starts at 40; with 45 matches it returns 40 to 44, and hasMore is false since 60
        // is not below 45. A page past the end gives an empty list, not an error.
        const size_t from = size_t(page - 1) * kPageSize;
        Json data = Json::array();
        for (size_t i = from; i < inRange.size() && i < from + kPageSize; ++i)
            data.push_back(inRange[i]);
        return Reply::json(Json{{"success", true}, {"data", data}, {"hasMore", from + kPageSize < inRange.size()}});
    });
});

} // namespace devserver
