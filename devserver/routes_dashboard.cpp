/*
 * Turns a store's sales into dashboard figures in a single pass. Each counted sale adds to the
 * totals and to tallies keyed by day, hour, payment method, table and cashier, and its items add
 * to the product and topping tallies. When the pass is done, the tallies are laid out as JSON
 * lists, and products and toppings are ranked and cut to ten. The tallies live for one call, and
 * the handler checks the period before it loads the sales.
 */
#include "devserver/sales_history.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <map>
#include <vector>

namespace devserver {

namespace {

using history::member;
using history::text;

// Bounds the chart, which has an entry for each day. The limit is on the distance between the
// dates, so a period of 401 days counted with both ends still passes.
constexpr qint64 kLongestPeriodDays = 400;

// Accepts amounts held as numbers or as text: "120.50" gives 120.5. Unreadable text and other
// types give 0, so one bad field does not stop the report.
double number(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toDouble();
    return 0;
}

// Products and toppings fill revenue and qty; hours, methods, tables and cashiers fill revenue and
// orders. The unused field stays 0 and is left out of the lists.
struct Tally {
    double revenue = 0;
    double qty = 0;
    int orders = 0;
};

Json rankedList(const std::map<std::string, Tally> &tallies, size_t limit)
{
    std::vector<std::pair<std::string, Tally>> rows(tallies.begin(), tallies.end());
    // Ranked by revenue, not by quantity. The rows arrive in name order from the map, and the
    // stable sort keeps that order between equal revenues.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.revenue > b.second.revenue; });
    Json list = Json::array();
    for (size_t i = 0; i < rows.size() && i < limit; ++i)
        list.push_back({{"name", rows[i].first}, {"qty", qint64(rows[i].second.qty)}, {"revenue", rows[i].second.revenue}});
    return list;
}

// The figures of the store's completed sales whose local day lies from `first` to `last`.
Json dashboardOf(const Json &sales, const QDate &first, const QDate &last)
{
    double revenue = 0, vat = 0, subtotal = 0;
    int orders = 0;
    std::map<QDate, double> byDay;
    std::map<std::string, Tally> products, toppings, methods, cashiers;
    std::map<int, Tally> hours;
    std::map<std::pair<std::string, std::string>, Tally> tables;
    for (const Json &sale : sales) {
        if (!history::isCompletedSale(sale))
            continue;
        // Converted to local time before the day and hour are read, so a sale late in the UTC day
        // can count for the next local day.
        const QDateTime at = history::parseTime(text(member(sale, "created_at"))).toLocalTime();
        if (!at.isValid() || at.date() < first || at.date() > last)
            continue;
        const double amount = number(member(sale, "total_amount"));
        ++orders;
        revenue += amount;
        vat += number(member(sale, "vat_amount"));
        subtotal += number(member(sale, "subtotal_before_vat"));
        byDay[at.date()] += amount;
        Tally &hour = hours[at.time().hour()];
        hour.revenue += amount;
        ++hour.orders;
        std::string method = text(member(sale, "payment_method"));
        // Lower case puts "Cash" and "cash" in one row; a sale without a method counts as cash.
        std::transform(method.begin(), method.end(), method.begin(), ::tolower);
        methods[method.empty() ? "cash" : method].revenue += amount;
        ++methods[method.empty() ? "cash" : method].orders;
        std::string label = text(member(sale, "table_label"));
        const std::string prefix = "โต๊ะ ";
        // Decided before the prefix is cut. Both takeaway spellings share one key with an empty
        // label, and "โต๊ะ 5" and "5" share the dine-in row "5".
        const bool takeaway = label.empty() || label == "Walk-in";
        if (label.rfind(prefix, 0) == 0)
            label = label.substr(prefix.size());
        Tally &table = tables[{takeaway ? "takeaway" : "dine_in", takeaway ? std::string() : label}];
        table.revenue += amount;
        ++table.orders;
        std::string cashier = text(member(member(sale, "cashier"), "full_name"));
        Tally &staff = cashiers[cashier.empty() ? "พนักงาน" : cashier];
        staff.revenue += amount;
        ++staff.orders;
        const Json &items = member(sale, "order_items");
        for (const Json &item : items.is_array() ? items : Json::array()) {
            // A cancelled item is left out of the product and topping lists only; the sale's own
            // total is used as it stands.
            if (text(member(item, "status")) == "cancelled")
                continue;
            // A missing, zero or unreadable quantity counts as one piece.
            const double quantity = std::max(1.0, number(member(item, "quantity")));
            Tally &product = products[text(member(item, "product_name"))];
            product.qty += quantity;
            product.revenue += number(member(item, "price")) * quantity;
            const Json &extras = member(item, "toppings_snapshot");
            for (const Json &topping : extras.is_array() ? extras : Json::array()) {
                Tally &extra = toppings[text(member(topping, "name"))];
                // A topping is counted once per piece of its item: two drinks with a topping at 10
                // add 2 to its quantity and 20 to its revenue.
                extra.qty += quantity;
                extra.revenue += number(member(topping, "price")) * quantity;
            }
        }
    }

    Json chart = Json::array();
    // Walks the calendar, not the sales, so days without a sale appear with 0 and the chart has no
    // gaps. The hourly list below holds only the hours that had a sale.
    for (QDate day = first; day <= last; day = day.addDays(1))
        chart.push_back({{"report_date", day.toString(Qt::ISODate).toStdString()}, {"total_revenue", byDay[day]}});
    Json hourly = Json::array();
    for (const auto &[hour, tally] : hours)
        hourly.push_back({{"hour", hour}, {"revenue", tally.revenue}, {"orders", tally.orders}});
    Json payments = Json::array();
    for (const auto &[method, tally] : methods)
        payments.push_back({{"method", method}, {"revenue", tally.revenue}, {"orders", tally.orders}});
    Json tableStats = Json::array();
    for (const auto &[key, tally] : tables) {
        Json entry{{"type", key.first}, {"revenue", tally.revenue}, {"orders", tally.orders}};
        entry["table"] = key.first == "takeaway" ? Json() : Json(key.second);
        tableStats.push_back(std::move(entry));
    }
    Json staff = Json::array();
    for (const auto &[name, tally] : cashiers)
        staff.push_back({{"name", name}, {"avatarUrl", ""}, {"revenue", tally.revenue}, {"orders", tally.orders}});

    Json summary{{"totalRevenue", revenue}, {"totalOrders", orders}, {"vatAmount", vat}, {"subtotalBeforeVat", subtotal}};
    return Json{{"summary", summary},       {"chartData", chart},         {"topProducts", rankedList(products, 10)},
                {"topToppings", rankedList(toppings, 10)}, {"hourlySales", hourly}, {"paymentStats", payments},
                {"tableStats", tableStats}, {"cashierStats", staff}};
}

} // namespace

// GET /dashboard?start_date=yyyy-MM-dd&end_date=yyyy-MM-dd: the token's store's figures for those local
// days, computed from the sales GET /receipts lists (demo history and synced sales); voided and
// cancelled sales do not count.
static RouteRegistrar dashboardRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/dashboard"), Access::owner, [&server](Request &request) {
        // A missing or malformed date parses to an invalid QDate, which the next test refuses.
        const QDate first = QDate::fromString(request.query.queryItemValue(QStringLiteral("start_date")), Qt::ISODate);
        const QDate last = QDate::fromString(request.query.queryItemValue(QStringLiteral("end_date")), Qt::ISODate);
        if (!first.isValid() || !last.isValid() || last < first)
            return Reply::error(400, "start_date and end_date must be yyyy-MM-dd, the start first");
        if (first.daysTo(last) > kLongestPeriodDays)
            return Reply::error(400, "the period is too long");
        const Json sales = history::storeSales(server, request.caller.storeId, QDateTime::currentDateTime());
        return Reply::ok(dashboardOf(sales, first, last));
    });
});

} // namespace devserver
