/*
 * Turns stock JSON into the numbers, texts and refusals that the screens show. Quantities come in
 * through itemQuantity, which balanceOf and balanceTotals share, and signed changes through
 * truncatedAmount, which draftedChange and historyNet add up. parseLocal makes the local QDateTime
 * that overviewTime and balanceTime format, while the three history texts take such a value ready
 * made. The two count checks return a message to refuse an entry and nullopt to accept it.
 */
#include "app/inventory/stock_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_records.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace app::stock {

namespace {

double numberOf(const Json &stats, const char *key)
{
    return ingredients::_number(jsonMember(stats, key));
}

} // namespace

// With 40 SKUs, 4 out and 6 low, the shares are 10, 15 and 75. Healthy is what the other two
// leave, so the three add up to 100; with no SKUs the divisor of 1 avoids dividing by zero.
HealthShares healthShares(const Json &stats)
{
    const double skus = numberOf(stats, "totalSKUs");
    const double divisor = skus == 0 ? 1 : skus;
    HealthShares shares;
    shares.out = numberOf(stats, "outOfStockCount") / divisor * 100;
    shares.low = numberOf(stats, "lowStockCount") / divisor * 100;
    shares.healthy = 100 - shares.out - shares.low;
    return shares;
}

// Truncated where the legend rounds: a share of 14.6 weighs 14 here and reads 15 in legendPercent.
// Zero and negative shares weigh 0.
int segmentWeight(double share)
{
    return share > 0 ? int(std::trunc(share)) : 0;
}

int legendPercent(double share)
{
    return int(std::round(share));
}

QString wholeBaht(const Json &amount)
{
    const double value = std::round(ingredients::_number(amount));
    // The digits are made without a sign so that the minus can stand before the currency mark:
    // -1234.6 reads "-฿1,235". A value of -0.4 rounds to zero and gets no minus.
    const QString digits = QLocale(QLocale::Thai, QLocale::Thailand).toString(std::fabs(value), 'f', 0);
    return (value < 0 ? QStringLiteral("-฿") : QStringLiteral("฿")) + digits;
}

QString figureText(const Json &value)
{
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return ingredients::_amount(value);
}

// Tries the form with milliseconds first, then the one without. A time with an offset is
// converted, and one without is taken as local already. Unreadable text gives an invalid
// QDateTime, so callers test isValid().
QDateTime parseLocal(const QString &isoText)
{
    QDateTime parsed = QDateTime::fromString(isoText.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(isoText.trimmed(), Qt::ISODate);
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

QString overviewTime(const QString &createdAt)
{
    const QDateTime local = parseLocal(createdAt);
    if (!local.isValid())
        return QStringLiteral("-");
    return QLocale(QLocale::Thai).toString(local, QStringLiteral("d MMM")) + QLatin1Char(' ')
           + local.toString(QStringLiteral("HH:mm"));
}

qint64 itemQuantity(const Json &item)
{
    const Json &value = jsonMember(item, "quantity");
    if (value.is_number_integer())
        return value.get<qint64>();
    bool ok = false;
    const qint64 parsed = jsonText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// The first item with the id decides. A product listed with 0 gives 0, while an unlisted one gives
// nullopt, so callers can tell the two apart.
std::optional<qint64> balanceOf(const std::vector<Json> &balance, const QString &productId)
{
    for (const Json &item : balance)
        if (jsonText(jsonMember(item, "product_id")) == productId)
            return itemQuantity(item);
    return std::nullopt;
}

// Several rows for one product add up, each cut to a whole number before the sum: 1.9 and 1.9 make
// 2, not 3.
qint64 draftedChange(const std::vector<Json> &drafts, const QString &productId)
{
    qint64 change = 0;
    for (const Json &row : drafts)
        if (jsonText(jsonMember(row, "product_id")) == productId)
            change += truncatedAmount(jsonMember(row, "qty"));
    return change;
}

double itemPrice(const Json &item)
{
    return ingredients::_number(jsonMember(item, "price"));
}

StockState stockState(qint64 quantity)
{
    if (quantity <= 0)
        return StockState::Out;
    return quantity <= 5 ? StockState::Low : StockState::Normal;
}

QString stockStateLabel(StockState state)
{
    switch (state) {
    case StockState::Out:
        return QStringLiteral("หมดสต็อก");
    case StockState::Low:
        return QStringLiteral("ใกล้หมด");
    case StockState::Normal:
        break;
    }
    return QStringLiteral("ปกติ");
}

// Items at or below 0 count as SKUs but add no pieces or value: quantities 3 at 10, 0 at 20 and -2
// at 50 give 3 SKUs, 3 pieces and a value of 30.
BalanceTotals balanceTotals(const std::vector<Json> &items)
{
    BalanceTotals totals;
    totals.skus = qint64(items.size());
    for (const Json &item : items) {
        const qint64 quantity = itemQuantity(item);
        if (quantity > 0) {
            totals.readyPieces += quantity;
            totals.value += double(quantity) * itemPrice(item);
        }
    }
    return totals;
}

QString groupedInteger(double value)
{
    return QLocale(QLocale::English).toString(std::round(value), 'f', 0);
}

// An empty query is contained in any text, so it returns the whole list; the order is kept.
std::vector<Json> filterItems(const std::vector<Json> &items, const QString &query)
{
    const QString wanted = query.toLower();
    std::vector<Json> shown;
    for (const Json &item : items)
        if (jsonText(item, "name").toLower().contains(wanted) || jsonText(item, "barcode").toLower().contains(wanted))
            shown.push_back(item);
    return shown;
}

QString balanceTime(const Json &updatedAt)
{
    if (!updatedAt.is_string())
        return QStringLiteral("-");
    const QDateTime local = parseLocal(jsonText(updatedAt));
    return local.isValid() ? local.toString(QStringLiteral("d/M/yyyy HH:mm")) : QStringLiteral("-");
}

qint64 truncatedAmount(const Json &value)
{
    return qint64(std::trunc(ingredients::_number(value)));
}

qint64 historyNet(const Json &transaction)
{
    qint64 net = 0;
    const Json &logs = jsonMember(transaction, "stock_logs");
    if (logs.is_array())
        for (const Json &line : logs)
            net += truncatedAmount(jsonMember(line, "change_amount"));
    return net;
}

QString historyMonth(const QDateTime &local)
{
    return local.isValid() ? QLocale(QLocale::Thai).toString(local, QStringLiteral("MMM")).toUpper() : QStringLiteral("-");
}

QString historyDay(const QDateTime &local)
{
    return local.isValid() ? local.toString(QStringLiteral("dd")) : QStringLiteral("--");
}

QString historyTime(const QDateTime &local)
{
    return local.isValid() ? local.toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
}

QString productImageUrl(const QString &imageBase, const QString &brandId, const QString &name, bool strictScheme)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const bool absolute = strictScheme ? trimmed.startsWith(QStringLiteral("http://"))
                                             || trimmed.startsWith(QStringLiteral("https://"))
                                       : trimmed.startsWith(QStringLiteral("http"));
    if (absolute)
        return trimmed;
    // Leading slashes go so that the joins below put in one slash, and a path that already starts
    // with the brand id does not get it twice: with brand "b7", both "a.png" and "/b7/a.png" end
    // in "/b7/a.png".
    QString path = trimmed;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (!brandId.isEmpty() && !path.startsWith(brandId))
        return imageBase + QLatin1Char('/') + brandId + QLatin1Char('/') + path;
    return imageBase + QLatin1Char('/') + path;
}

std::optional<QString> productImageName(const Json &record)
{
    for (const char *key : {"image_url", "image", "image_name", "thumbnail", "photo"}) {
        const Json &value = jsonMember(record, key);
        if (!value.is_null())
            return jsonText(value);
    }
    return std::nullopt;
}

QString generatedAdjustmentReference(qint64 nowMs)
{
    // The whole time, not a slice of it: a slice repeats after a few minutes and two adjustments would share
    // one reference. Two within one millisecond take the next one.
    static qint64 last = 0;
    // Calls at 1000, 1000 and 999 give 1000, 1001 and 1002, so a clock set back makes no repeat
    // either.
    const qint64 stamp = nowMs > last ? nowMs : last + 1;
    last = stamp;
    return QStringLiteral("ADJ-") + QString::number(stamp);
}

QString adjustmentTypeLabel(const QString &type)
{
    if (type == QStringLiteral("WASTE"))
        return QStringLiteral("ของเสีย");
    if (type == QStringLiteral("DAMAGED"))
        return QStringLiteral("ชำรุด");
    if (type == QStringLiteral("CORRECTION"))
        return QStringLiteral("แก้ยอด");
    return type;
}

bool adjustmentLowersStock(const QString &type)
{
    return type == QStringLiteral("WASTE") || type == QStringLiteral("DAMAGED");
}

// The on-hand test runs last and is skipped when the stock is unknown. With 4 on hand, 4 passes
// and 5 is refused; a negative balance is treated as 0, in the test and in the message.
std::optional<QString> adjustmentCountProblem(const QString &text, bool lowers, std::optional<qint64> onHand)
{
    if (const std::optional<QString> problem = quantityProblem(text))
        return problem;
    const std::optional<qint64> whole = parseEntryWhole(text);
    if (!whole)
        return QStringLiteral("จำนวนต้องเป็นเลขจำนวนเต็ม");
    const qint64 count = *whole;
    if (lowers && onHand && count > std::max<qint64>(*onHand, 0))
        return QStringLiteral("สต็อกคงเหลือ %1 ชิ้น ตัดออกเกินกว่านี้ไม่ได้ (ยอดจะติดลบ)").arg(std::max<qint64>(*onHand, 0));
    return std::nullopt;
}

std::optional<QString> receiveCountProblem(const QString &text)
{
    const QString trimmed = text.trimmed();
    const bool takesOff = trimmed.startsWith(QLatin1Char('-'));
    // quantityProblem sees the count without its minus, so "-3" is judged as "3"; the whole-number
    // check then reads the text with its sign.
    if (const std::optional<QString> problem = quantityProblem(takesOff ? trimmed.mid(1) : trimmed))
        return problem;
    if (!parseEntryWhole(trimmed))
        return QStringLiteral("จำนวนต้องเป็นเลขจำนวนเต็ม");
    return std::nullopt;
}

} // namespace app::stock
