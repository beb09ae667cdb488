#pragma once

#include "engine/json.h"

#include <QPainterPath>
#include <QSizeF>
#include <QString>

// The rules of the completed-receipt dialog that need no screen: the pull-up print gesture, the torn
// paper's outline, and what the dialog reads from a receipt.
namespace app::receipts {

struct PaperPull {
    static constexpr double kThreshold = 75;
    static constexpr double kMaxExtra = 45;
    static constexpr double kResistance = 0.35;
    static constexpr double kHapticStep = 16;
    static constexpr double kArrowHideAt = 15;

    // The paper's pull for a finger moved `raw` pixels up (negative: down).
    static double pullFor(double raw);
    static double ratio(double pull);
    // Whether letting go at `pull` prints.
    static bool printsAt(double pull) { return pull >= kThreshold; }
};

struct ZigZag {
    static constexpr double kToothHeight = 3.5;
    static constexpr double kToothWidth = 7.0;

    static int teeth(double width);
    static QPainterPath path(const QSizeF &size);
};

// "80mm" when the receipt's `paper_size` says so in any case, else "58mm".
QString initialPaperSize(const Json &receipt);
// The cashier the receipt names: `cashier_name`, `cashierName`, a `cashier` map's name for "system", else
// "พนักงาน".
QString resolveCashierName(const Json &receipt);
// Whether `name` is a stand-in ("พนักงาน", "system" in any case, blank) that the signed-in profile's name
// replaces.
bool isStandInCashierName(const QString &name);
// The one cancellation rule of receipts (the print core's): flag, status or payment method.
bool isCancelledReceipt(const Json &receipt);

} // namespace app::receipts
