#pragma once

#include "app/kit/thai_date_range.h"
#include "app/session/http_request.h"
#include "engine/json.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace app {

// The sales dashboard's rules without widgets: periods and their dates, the reply, the figures read from
// it, the chart's series and selection, and the texts the page writes.
namespace dashboard {

// "today", "yesterday", "last7days", "last30days", "thisMonth", "lastMonth"; anything else is custom.
QString periodLabel(const QString &period);
bool isPreset(const QString &period);

struct QueryDates {
    QString start; // "yyyy-MM-dd"
    QString end;
};
// Whole local calendar days counted from `today` (never seconds, so a daylight-saving change elsewhere
// cannot move a day). Custom without a range: the last 30 days.
QueryDates datesFor(const QString &period, const std::optional<DateTimeRange> &custom, const QDate &today);
QString dashboardUrl(const QString &baseUrl, const QueryDates &dates);

// Amounts read through their text form; missing or unreadable gives 0.
double amountOf(const Json &value);
// Counts: a whole number, also when written with a decimal point ("3.0" is 3); anything else gives 0.
qint64 countOf(const Json &value);

struct DashboardData {
    Json summary = Json::object();
    QList<Json> chartData, topProducts, topToppings, hourlySales, paymentStats, tableStats, cashierStats;
};
struct DashboardReply {
    bool ok = false;
    QString failure; // the text shown after "ไม่สามารถดึงข้อมูลแดชบอร์ดได้: "
    DashboardData data;
};
DashboardReply parseDashboardReply(const HttpResponse &response);

struct SummaryFigures {
    double revenue = 0;
    qint64 orders = 0;
    double vat = 0;
    double subtotal = 0;
    double perBill = 0;
};
SummaryFigures summaryFigures(const Json &summary);

struct ChartSeries {
    QList<double> values;
    QList<QString> labels;
};
// One point per entry in reply order; an empty reply gives an empty series (no invented points).
ChartSeries chartSeries(const QList<Json> &chartData);
// The point nearest to a touch at `x` on a chart `width` wide; none with fewer than two points.
std::optional<int> chartSelectionIndex(int count, double x, double width);
// The dates written under the chart: the first, middle and last point's own day ("5 มี.ค."); fewer
// when the series is shorter.
QStringList chartAxisLabels(const QList<QString> &labels);

// "1,234"; 0 gives "0".
QString formatNumber(qint64 value);
// From 1000 up: thousands with one decimal and "k" (as printf rounds: 1650 gives "1.6k"); else the whole part.
QString formatShortLabel(double amount);
// The header chip of the period.
QString formatDateShort(const QString &period, const std::optional<DateTimeRange> &custom);
// "5 มี.ค. 2568"; a zoned time stamp shows its UTC date; text that is no date comes back unchanged.
QString formatDateFriendly(const QString &text);

struct PaymentMethod {
    enum class Kind { cash, promptpay, transfer, other };
    Kind kind = Kind::other;
    QString label;
};
PaymentMethod paymentMethodOf(const Json &entry);
// Percent of `total` with one decimal, "33.3%"; a total of 0 counts as 1.
double shareOf(double revenue, double total);
QString shareText(double revenue, double total);
double totalRevenue(const QList<Json> &entries);

// A copy sorted by revenue, highest first.
QList<Json> sortedByRevenue(const QList<Json> &entries);
bool isTakeaway(const Json &tableEntry);
QString tableTitle(const Json &tableEntry);
QString cashierName(const Json &entry);
QString cashierInitial(const QString &name);
QString rankedName(const Json &entry); // "ไม่ระบุชื่อ" when missing
// "09:00 น. | ยอดขาย: ฿1,250 (5 บิล)".
QString hourlyToastText(const Json &entry);
QString hourText(const Json &entry);
// Bar height of an hourly column: max(4, revenue / best × 110), best 1 when all are 0.
double hourlyBarHeight(double revenue, double best);

// Pending PAYMENT rows that count for the signed-in store: its own, those naming no store, and those
// that cannot be read.
int countPendingSales(const QList<Json> &rows, const QString &brandId);

// The prompt's progress from the worker's report: done / total, or 1 when there was nothing to do.
double syncFraction(int done, int total);

// Angle in radians of the shaking sync icon at animation value t (0..1).
double wiggleAngle(double t);

inline const QString kLoadFailedPrefix = QStringLiteral("ไม่สามารถดึงข้อมูลแดชบอร์ดได้: ");
inline const QString kNoSalesInPeriod = QStringLiteral("ยังไม่มียอดขายในช่วงเวลานี้");
inline const QString kSyncFailed = QStringLiteral("เกิดข้อผิดพลาดในการซิงค์ กรุณาลองใหม่");

} // namespace dashboard

} // namespace app
