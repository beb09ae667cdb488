#pragma once

#include "engine/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <vector>

namespace app::stock {

// Shares of healthy, low and empty products out of the counted SKUs (a divisor of 1 when there are none).
struct HealthShares {
    double healthy = 100;
    double low = 0;
    double out = 0;
};
HealthShares healthShares(const Json &stats);
// The width weight of a bar segment: the whole part of its share; none below 1.
int segmentWeight(double share);
// The legend's percentage: rounded, halves away from zero.
int legendPercent(double share);
// Baht without decimals ("฿1,235").
QString wholeBaht(const Json &amount);
// A figure as its plain number text; "0" when it is missing or not a number.
QString figureText(const Json &value);
// "5 ม.ค. 14:30" in local time; "-" when the text is not a date-time.
QString overviewTime(const QString &createdAt);

// Quantity of a balance item: its text read as a whole number, 0 otherwise (2.5 and null count 0).
qint64 itemQuantity(const Json &item);
// The quantity the balance ("/stock/list") gives a product; none when the product is not in it.
std::optional<qint64> balanceOf(const std::vector<Json> &balance, const QString &productId);
// The sum of the drafted lines' changes for a product.
qint64 draftedChange(const std::vector<Json> &drafts, const QString &productId);
double itemPrice(const Json &item);
enum class StockState { Out, Low, Normal };
StockState stockState(qint64 quantity);
QString stockStateLabel(StockState state);
struct BalanceTotals {
    qint64 readyPieces = 0;
    qint64 skus = 0;
    double value = 0;
};
BalanceTotals balanceTotals(const std::vector<Json> &items);
// "#,##0".
QString groupedInteger(double value);
// Name or barcode containing the query, ignoring case; the query is not trimmed.
std::vector<Json> filterItems(const std::vector<Json> &items, const QString &query);
// "5/1/2025 09:03" in local time; "-" when missing or unreadable.
QString balanceTime(const Json &updatedAt);

// Sum of the log lines' change amounts, each truncated towards zero.
qint64 historyNet(const Json &transaction);
qint64 truncatedAmount(const Json &value);
// The date box and time of a transaction card in local time: "มี.ค.", "10", "00:30".
QString historyMonth(const QDateTime &local);
QString historyDay(const QDateTime &local);
QString historyTime(const QDateTime &local);
QDateTime parseLocal(const QString &isoText);

// A picture address for a stored name: absolute addresses unchanged, else under the store's folder of the
// image server. `strictScheme` accepts only "http://" and "https://" as absolute (else any "http" start).
QString productImageUrl(const QString &imageBase, const QString &brandId, const QString &name, bool strictScheme);
// The first of image_url, image, image_name, thumbnail, photo that is present, as text.
std::optional<QString> productImageName(const Json &record);

// A reference for an adjustment without one: "ADJ-" and the time in milliseconds, never the same twice in a
// run of the program.
QString generatedAdjustmentReference(qint64 nowMs);

// Adjustment types.
QString adjustmentTypeLabel(const QString &type);
bool adjustmentLowersStock(const QString &type);
// Why a product adjustment's count is refused: not a whole number above 0 and below the cap, or one that
// lowers the stock (`onHand`, when known) below zero.
std::optional<QString> adjustmentCountProblem(const QString &text, bool lowers, std::optional<qint64> onHand);
// Why a received count is refused: a whole number, not 0, a minus sign in front to take some off, and
// below the cap either way. A take-off of more than is counted is not refused: it takes the line away.
std::optional<QString> receiveCountProblem(const QString &text);

} // namespace app::stock
