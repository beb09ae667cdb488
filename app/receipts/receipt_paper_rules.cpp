/*
 * Stateless rules behind the receipt paper: how far it follows the finger, the outline it is cut
 * to, and the few values read from the receipt map.
 */
#include "app/receipts/receipt_paper_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/printing/printer_service.h"

#include <algorithm>
#include <cmath>

namespace app::receipts {

double PaperPull::pullFor(double raw)
{
    if (raw <= 0)
        return 0;
    if (raw <= kThreshold)
        return raw;
    // Past the threshold the paper moves 0.35 px per finger pixel, up to 45 more: raw 175 gives 75
    // + 35 = 110, and from about 204 on the pull stays at 120.
    return kThreshold + std::clamp((raw - kThreshold) * kResistance, 0.0, kMaxExtra);
}

double PaperPull::ratio(double pull)
{
    return std::clamp(pull / kThreshold, 0.0, 1.0);
}

int ZigZag::teeth(double width)
{
    // At least one tooth, because path() divides the width by this count.
    return std::clamp(int(std::floor(width / kToothWidth)), 1, 1000);
}

QPainterPath ZigZag::path(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    const double tooth = kToothHeight;
    const int n = teeth(w);
    // Stretches the teeth to end exactly at the right edge: 300 wide gives 42 teeth of about 7.14.
    const double a = w / n;
    QPainterPath path;
    path.moveTo(0, tooth);
    for (int i = 0; i < n; ++i) {
        path.lineTo(i * a + a / 2, 0);
        path.lineTo((i + 1) * a, tooth);
    }
    path.lineTo(w, h - tooth);
    // The bottom runs right to left, so the outline is one unbroken loop.
    for (int i = n; i >= 1; --i) {
        path.lineTo(i * a - a / 2, h);
        path.lineTo((i - 1) * a, h - tooth);
    }
    path.lineTo(0, tooth);
    path.closeSubpath();
    return path;
}

QString initialPaperSize(const Json &receipt)
{
    return jsonText(jsonMember(receipt, "paper_size")).toLower() == QLatin1String("80mm") ? QStringLiteral("80mm")
                                                                                           : QStringLiteral("58mm");
}

bool isStandInCashierName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral("พนักงาน") ||
           trimmed.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0;
}

QString resolveCashierName(const Json &receipt)
{
    QString name = jsonText(jsonMember(receipt, "cashier_name")).trimmed();
    // The fallback key is read just for null; a blank `cashier_name` goes on to the `cashier` map.
    if (jsonMember(receipt, "cashier_name").is_null())
        name = jsonText(jsonMember(receipt, "cashierName")).trimmed();
    if (!name.isEmpty() && name.toLower() != QLatin1String("system"))
        return name;
    const Json &cashier = jsonMember(receipt, "cashier");
    if (cashier.is_object()) {
        QString fromMap = jsonText(jsonMember(cashier, "full_name")).trimmed();
        if (jsonMember(cashier, "full_name").is_null())
            fromMap = jsonText(jsonMember(cashier, "name")).trimmed();
        if (!fromMap.isEmpty())
            return fromMap;
    }
    // The name is blank or "system" here; "system" is returned as it stands, and
    // isStandInCashierName recognises it.
    return name.isEmpty() ? QStringLiteral("พนักงาน") : name;
}

bool isCancelledReceipt(const Json &receipt)
{
    return PrinterService::_isReceiptCancelled(receipt);
}

} // namespace app::receipts
