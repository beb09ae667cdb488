/*
 * Carries the dashboard's data from a chosen period to display texts. The period becomes two dates
 * and a URL; the HTTP reply is checked and split into a summary and lists; further functions turn
 * those into figures, chart points, labels, shares and bar heights. A reply of the wrong shape
 * fails as a whole, while an unreadable amount or count inside it becomes 0, so later arithmetic
 * sees finite numbers. The functions keep no state, and the current day is passed in.
 */
#include "app/dashboard/dashboard_rules.h"

#include "app/core/currency_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/data/sync_manager.h"
#include "app/session/api_service.h"
#include "engine/json_decode.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace app::dashboard {

namespace {

struct Preset {
    const char *key;
    const char *label;
};
// A key added here needs a branch in datesFor() too; without one it gets the custom range or the
// last 30 days under its own label.
constexpr std::array<Preset, 6> kPresets{{
    {"today", "วันนี้"},
    {"yesterday", "เมื่อวาน"},
    {"last7days", "7 วันล่าสุด"},
    {"last30days", "30 วันล่าสุด"},
    {"thisMonth", "เดือนนี้"},
    {"lastMonth", "เดือนที่แล้ว"},
}};

QString day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString shortDay(const QDate &date)
{
    return QString::number(date.day()) + QLatin1Char(' ') + thaidate::monthShortName(date.month());
}

// The calendar day a chart label or time stamp names; a zoned time stamp gives its UTC day.
QDate dateOfText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QDate plain = QDate::fromString(trimmed.left(10), Qt::ISODate);
    // Longer text must parse as a whole time stamp; a valid day in its first ten characters is not
    // enough.
    if (trimmed.size() <= 10)
        return plain;
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!time.isValid())
        return {};
    // Text without a zone parses as local time and keeps its written day.
    // "2024-03-02T01:00:00+07:00" is 18:00 UTC the day before, so it gives 1 March.
    return time.timeSpec() == Qt::LocalTime ? time.date() : time.toUTC().date();
}

// `ok` is only ever lowered, so one flag can gather the result of several calls. A null member is
// an empty list and leaves the flag alone.
QList<Json> listOf(const Json &data, const char *key, bool &ok)
{
    QList<Json> list;
    const Json &value = jsonMember(data, key);
    if (value.is_null())
        return list;
    if (!value.is_array()) {
        ok = false;
        return list;
    }
    for (const Json &entry : value)
        list.push_back(entry);
    return list;
}

} // namespace

QString periodLabel(const QString &period)
{
    for (const Preset &preset : kPresets)
        if (period == QLatin1String(preset.key))
            return QString::fromUtf8(preset.label);
    // isPreset() relies on this empty result to recognise an unknown key.
    return QString();
}

bool isPreset(const QString &period)
{
    return !periodLabel(period).isEmpty();
}

QueryDates datesFor(const QString &period, const std::optional<DateTimeRange> &custom, const QDate &today)
{
    // Month arithmetic starts from day 1, which exists in every month, so addMonths() never has to
    // shorten a date such as the 31st.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    if (period == QLatin1String("today"))
        return {day(today), day(today)};
    if (period == QLatin1String("yesterday"))
        return {day(today.addDays(-1)), day(today.addDays(-1))};
    // Both ends count, hence 6 and not 7: on 10 March the range is 4 to 10 March.
    if (period == QLatin1String("last7days"))
        return {day(today.addDays(-6)), day(today)};
    if (period == QLatin1String("last30days"))
        return {day(today.addDays(-29)), day(today)};
    // Runs to the month's last day even when that is still ahead: on 10 February 2024 it ends at
    // 2024-02-29.
    if (period == QLatin1String("thisMonth"))
        return {day(firstOfMonth), day(firstOfMonth.addMonths(1).addDays(-1))};
    if (period == QLatin1String("lastMonth"))
        return {day(firstOfMonth.addMonths(-1)), day(firstOfMonth.addDays(-1))};
    // Reached only when no preset key matched, so a custom range left over from earlier does not
    // override a preset.
    if (custom)
        return {day(custom->start.date()), day(custom->end.date())};
    return {day(today.addDays(-29)), day(today)};
}

QString dashboardUrl(const QString &baseUrl, const QueryDates &dates)
{
    return baseUrl + QStringLiteral("/dashboard?start_date=") + dates.start + QStringLiteral("&end_date=") + dates.end;
}

double amountOf(const Json &value)
{
    const double amount = jsonNumberOr(value, 0);
    return std::isfinite(amount) ? amount : 0;
}

qint64 countOf(const Json &value)
{
    const std::optional<double> number = jsonNumber(value);
    // Whole numbers up to 9e15 are exact in a double (the limit is 2^53, about 9.007e15) and fit
    // qint64. A fraction is rejected, not cut: 12.5 gives 0.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > 9e15)
        return 0;
    return qint64(*number);
}

DashboardReply parseDashboardReply(const HttpResponse &response)
{
    // Starts as a failure: `ok` is set only after the last check, so each early return needs just
    // its text.
    DashboardReply reply;
    if (response.statusCode == 403) {
        reply.failure = refusalMessage();
        return reply;
    }
    if (response.statusCode != 200) {
        reply.failure = QStringLiteral("Exception: API Error: ") + QString::number(response.statusCode);
        return reply;
    }
    const Json body = jsondecode::decodeOrDiscarded(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (body.is_discarded() || !body.is_object()) {
        reply.failure = QStringLiteral("FormatException: the reply is not JSON");
        return reply;
    }
    // Must be the JSON value true; the text "true" or the number 1 counts as a refusal.
    if (jsonMember(body, "success") != Json(true)) {
        const QString error = jsonText(jsonMember(body, "error"));
        reply.failure = error.isEmpty() ? QStringLiteral("Exception") : QStringLiteral("Exception: ") + error;
        return reply;
    }
    const Json &data = jsonMember(body, "data");
    if (!data.is_object()) {
        reply.failure = QStringLiteral("the reply has no data");
        return reply;
    }
    const Json &summary = jsonMember(data, "summary");
    if (!summary.is_null() && !summary.is_object()) {
        reply.failure = QStringLiteral("summary is not an object");
        return reply;
    }
    bool ok = true;
    // A null summary is stored as an empty object, so readers of the data find an object in either
    // case.
    reply.data.summary = summary.is_object() ? summary : Json::object();
    reply.data.chartData = listOf(data, "chartData", ok);
    reply.data.topProducts = listOf(data, "topProducts", ok);
    reply.data.topToppings = listOf(data, "topToppings", ok);
    reply.data.hourlySales = listOf(data, "hourlySales", ok);
    reply.data.paymentStats = listOf(data, "paymentStats", ok);
    reply.data.tableStats = listOf(data, "tableStats", ok);
    reply.data.cashierStats = listOf(data, "cashierStats", ok);
    // One malformed list drops the summary and the good lists too, so a failed reply carries no
    // partial data.
    if (!ok) {
        reply.failure = QStringLiteral("a list of the reply is not a list");
        reply.data = {};
        return reply;
    }
    reply.ok = true;
    return reply;
}

SummaryFigures summaryFigures(const Json &summary)
{
    SummaryFigures figures;
    figures.revenue = amountOf(jsonMember(summary, "totalRevenue"));
    figures.orders = countOf(jsonMember(summary, "totalOrders"));
    const Json &vat = jsonMember(summary, "vatAmount");
    // The second spelling is tried only when the first is null; a first value that cannot be read
    // gives 0.
    figures.vat = amountOf(vat.is_null() ? jsonMember(summary, "vat_amount") : vat);
    const Json &subtotal = jsonFirstPresent(summary, {"subtotalBeforeVat", "subtotal_before_vat"});
    // Three cases: a null subtotal gives 0, a readable one is taken as sent, and an unreadable one
    // is worked out from the rest, so revenue 107 with VAT 7 gives 100.
    if (subtotal.is_null())
        figures.subtotal = 0;
    else if (const std::optional<double> value = jsonNumber(subtotal); value && std::isfinite(*value))
        figures.subtotal = *value;
    else
        figures.subtotal = figures.vat > 0 ? figures.revenue - figures.vat : figures.revenue;
    figures.perBill = figures.orders > 0 ? figures.revenue / double(figures.orders) : 0;
    return figures;
}

ChartSeries chartSeries(const QList<Json> &chartData)
{
    ChartSeries series;
    for (const Json &entry : chartData) {
        // Every entry adds one value and one label, so an index into one list fits the other.
        series.values << amountOf(jsonMember(entry, "total_revenue"));
        const Json &label = jsonFirstPresent(entry, {"report_date", "date", "day", "created_at"});
        if (!label.is_null()) {
            series.labels << jsonText(label);
            continue;
        }
        // An entry without a known date field is labelled with its own key names, which keeps the
        // lists equal in length and shows what arrived.
        QStringList keys;
        if (entry.is_object())
            for (auto it = entry.begin(); it != entry.end(); ++it)
                keys << QString::fromStdString(it.key());
        series.labels << QStringLiteral("Keys: ") + keys.join(QStringLiteral(", "));
    }
    return series;
}

std::optional<int> chartSelectionIndex(int count, double x, double width)
{
    // A single point has no gap to divide the width by.
    if (count <= 1 || width <= 0)
        return std::nullopt;
    // With 5 points over a width of 400 the gap is 100: x = 149 picks index 1, x = 150 picks index
    // 2.
    const double index = std::round(x / (width / double(count - 1))); // halves away from zero
    // A position outside the chart picks the nearest end: x = 480 rounds to 5 and is held at 4.
    return int(std::clamp(index, 0.0, double(count - 1)));
}

QStringList chartAxisLabels(const QList<QString> &labels)
{
    QStringList axis;
    if (labels.isEmpty())
        return axis;
    // First, middle and last positions without repeats: 7 labels give 0, 3, 6; 4 give 0, 1, 3; 2
    // give 0, 1; one gives 0.
    QList<qsizetype> at{0};
    if (labels.size() >= 3)
        at << (labels.size() - 1) / 2;
    if (labels.size() >= 2)
        at << labels.size() - 1;
    for (qsizetype i : at) {
        const QDate date = dateOfText(labels[i]);
        axis << (date.isValid() ? shortDay(date) : labels[i]);
    }
    return axis;
}

QString formatNumber(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

QString formatShortLabel(double amount)
{
    // 1260 reads "1.3k"; below 1000 the fraction is cut, not rounded, so 999.9 reads "999".
    if (amount >= 1000)
        return QString::asprintf("%.1fk", amount / 1000);
    return QString::number(qint64(std::trunc(amount)));
}

QString formatDateShort(const QString &period, const std::optional<DateTimeRange> &custom)
{
    if (isPreset(period))
        return periodLabel(period);
    if (!custom)
        return QStringLiteral("ช่วงเวลานี้");
    const QDate first = custom->start.date();
    const QDate last = custom->end.date();
    // A single day also shows its Buddhist-era year in two digits: 2024 + 543 = 2567 gives "67".
    // The padding matters for a year such as 2600, which gives "00".
    if (first == last)
        return shortDay(first) + QLatin1Char(' ') + QString::number((first.year() + 543) % 100).rightJustified(2, QLatin1Char('0'));
    return shortDay(first) + QStringLiteral(" - ") + shortDay(last);
}

QString formatDateFriendly(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QDate date = dateOfText(text);
    return date.isValid() ? thaidate::formatDay(date) : text;
}

PaymentMethod paymentMethodOf(const Json &entry)
{
    const Json &method = jsonMember(entry, "method");
    const QString word = method.is_null() ? QStringLiteral("other") : jsonText(method);
    const QString lower = word.toLower();
    if (lower == QLatin1String("cash"))
        return {PaymentMethod::Kind::cash, QStringLiteral("เงินสด (Cash)")};
    if (lower == QLatin1String("promptpay"))
        return {PaymentMethod::Kind::promptpay, QStringLiteral("พร้อมเพย์ (PromptPay)")};
    if (lower == QLatin1String("transfer"))
        return {PaymentMethod::Kind::transfer, QStringLiteral("โอนเงิน (Transfer)")};
    // An unknown word is shown in capitals, so "card" reads "CARD" and a null method reads
    // "OTHER".
    return {PaymentMethod::Kind::other, word.toUpper()};
}

double shareOf(double revenue, double total)
{
    // A zero total is replaced by 1, so an empty period gives 0 instead of NaN; 50 of 200 gives
    // 25.
    return 100.0 * revenue / (total == 0 ? 1 : total);
}

QString shareText(double revenue, double total)
{
    return QString::asprintf("%.1f%%", shareOf(revenue, total));
}

double totalRevenue(const QList<Json> &entries)
{
    double total = 0;
    for (const Json &entry : entries)
        total += amountOf(jsonMember(entry, "revenue"));
    return total;
}

QList<Json> sortedByRevenue(const QList<Json> &entries)
{
    QList<Json> sorted = entries;
    // Entries with equal revenue keep the order they came in. Comparing through amountOf() keeps
    // NaN out, which would break the ordering the sort requires.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json &a, const Json &b) {
        return amountOf(jsonMember(a, "revenue")) > amountOf(jsonMember(b, "revenue"));
    });
    return sorted;
}

bool isTakeaway(const Json &tableEntry)
{
    const Json &type = jsonMember(tableEntry, "type");
    // A null type counts as takeaway, so only an entry with another type reaches the table name.
    return type.is_null() || jsonText(type).compare(QLatin1String("takeaway"), Qt::CaseInsensitive) == 0;
}

QString tableTitle(const Json &tableEntry)
{
    if (isTakeaway(tableEntry))
        return QStringLiteral("ซื้อกลับบ้าน");
    const Json &table = jsonMember(tableEntry, "table");
    // The qualifier is needed: this namespace's function of the same name hides the one that takes
    // a label.
    return app::tableTitle(table.is_null() ? QStringLiteral("Walk-in") : jsonText(table));
}

QString cashierName(const Json &entry)
{
    const Json &name = jsonMember(entry, "name");
    return name.is_null() ? QStringLiteral("พนักงาน") : jsonText(name);
}

QString cashierInitial(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("P") : name.left(1).toUpper();
}

QString rankedName(const Json &entry)
{
    const Json &name = jsonMember(entry, "name");
    return name.is_null() ? QStringLiteral("ไม่ระบุชื่อ") : jsonText(name);
}

QString hourText(const Json &entry)
{
    // Hour 9 gives "09"; an hour that cannot be read gives "00".
    return QString::number(countOf(jsonMember(entry, "hour"))).rightJustified(2, QLatin1Char('0'));
}

QString hourlyToastText(const Json &entry)
{
    return hourText(entry) + QStringLiteral(":00 น. | ยอดขาย: ") +
           CurrencyHelper::format(amountOf(jsonMember(entry, "revenue"))) + QStringLiteral(" (") +
           QString::number(countOf(jsonMember(entry, "orders"))) + QStringLiteral(" บิล)");
}

double hourlyBarHeight(double revenue, double best)
{
    // The best hour is 110 high and half of it 55; the floor of 4 keeps an hour without sales
    // visible.
    return std::max(4.0, revenue / (best == 0 ? 1 : best) * 110);
}

int countPendingSales(const QList<Json> &rows, const QString &brandId)
{
    int count = 0;
    for (const Json &row : rows) {
        const Json &stored = jsonMember(row, "payload");
        // A row whose payload is not text still counts, because its store cannot be told.
        if (!stored.is_string()) {
            ++count;
            continue;
        }
        const Json payload = jsondecode::decodeOrDiscarded(stored.get_ref<const std::string &>());
        const QString store = payload.is_object() ? SyncManager::storeOf(payload) : QString();
        // Only a sale that names another store is left out; a payload that does not decode to an
        // object has an empty store and counts.
        if (store.isEmpty() || store == brandId)
            ++count;
    }
    return count;
}

double syncFraction(int done, int total)
{
    // Nothing to do counts as finished, which also avoids dividing zero by zero.
    return total == 0 ? 1.0 : double(done) / double(total);
}

double wiggleAngle(double t)
{
    // The sine covers 20 radians by t = 0.2, about three full swings of at most 0.4 either way,
    // and the angle is 0 from then on.
    return t < 0.2 ? 0.4 * std::sin(100 * t) : 0.0;
}

} // namespace app::dashboard
