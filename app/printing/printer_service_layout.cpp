// Every printed document is a list of lines: receipt, cancelled receipt, payment request and kitchen
// ticket come out of one routine. Sizes are printer dots.
#include "app/printing/printer_service.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/printing/receipt_toppings.h"

#include <QRegularExpression>

#include <cmath>

namespace app {

namespace {

using Line = PrinterService::TicketLine;

// Turns a receipt map into a flat list of text, picture, QR and spacing lines with their sizes,
// without drawing them. The builder checks the map, reads brand, items, table and date, then
// appends in print order, so moving a block of code moves it on the paper. A kitchen ticket
// returns before totals and payment are worked out. Two measures of width are in use: centred
// header texts wrap by stored UTF-16 units, item notes by the columns Thai text really takes.
QString number(double value)
{
    // Up to ten significant digits without trailing zeros: 80.0 gives "80" and 20.5 gives "20.5".
    return QString::number(value, 'g', 10);
}

void addCancelledBlock(QList<Line> &lines, const QString &reason)
{
    lines << Line::blank(2) << Line::separator()
          << Line::center(QStringLiteral("*** บิลนี้ถูกยกเลิกแล้ว (VOID) ***"), 15, true);
    // Without a reason just this row is dropped; the notice and both separators stay.
    if (!reason.isEmpty())
        lines << Line::center(QStringLiteral("สาเหตุ: ") + reason, 13, true);
    lines << Line::separator() << Line::blank(2);
}

} // namespace

// ---- TicketLine ----------------------------------------------------------------------------------

Line Line::center(const QString &text, double size, bool bold)
{
    Line line;
    line.centerText = text;
    line.fontSize = size;
    line.bold = bold;
    // A text row is its font size plus 8 dots high, so size 15 takes 23. toText() relies on the
    // same sum to tell when a height was changed.
    line.height = size + 8;
    return line;
}

Line Line::row(const QString &left, std::optional<QString> right, double size, bool bold, double indent)
{
    Line line;
    line.leftText = left;
    // Without a right text the row has a left part alone, which differs from an empty right text:
    // toText() still writes the bar for the latter.
    line.rightText = std::move(right);
    line.fontSize = size;
    line.bold = bold;
    line.indent = indent;
    line.height = size + 8;
    return line;
}

Line Line::blank(double height)
{
    Line line;
    line.isBlank = true;
    line.height = height;
    return line;
}

Line Line::separator()
{
    Line line;
    // All separators share these fixed measures, which is why toText() names them without any
    // numbers.
    line.isSeparator = true;
    line.spaceBefore = 2;
    line.height = 20;
    line.spaceAfter = 2;
    return line;
}

Line Line::picture(const QImage &image, double height, double spaceAfter)
{
    Line line;
    line.image = image;
    // The height comes from the caller, not from the image, so the room a logo takes on the page
    // does not depend on its file.
    line.height = height;
    line.spaceAfter = spaceAfter;
    return line;
}

Line Line::qr(const QString &data, double height, double spaceBefore, double spaceAfter)
{
    Line line;
    // Just the text is stored; the code itself is made when the line is drawn.
    line.qrData = data;
    line.height = height;
    line.spaceBefore = spaceBefore;
    line.spaceAfter = spaceAfter;
    return line;
}

QString Line::toText() const
{
    QString spacing;
    if (spaceBefore != 0)
        spacing += QStringLiteral(" sb") + number(spaceBefore);
    if (spaceAfter != 0)
        spacing += QStringLiteral(" sa") + number(spaceAfter);
    // The kinds are tested in turn and the first that fits decides. Text lines fall through to the
    // end, so a line must not be given two kinds.
    if (isBlank)
        return QStringLiteral("blank ") + number(height) + spacing;
    if (isSeparator)
        return QStringLiteral("separator");
    if (!image.isNull())
        return QStringLiteral("picture ") + number(height) + spacing;
    if (qrData)
        return QStringLiteral("qr ") + number(height) + spacing + QStringLiteral(" | ") + *qrData;

    // A centred "Hi" of size 14 gives "C14 | Hi"; a bold row of size 17 with "A" and "B" gives
    // "R17b | A | B".
    QString head = (centerText ? QStringLiteral("C") : QStringLiteral("R")) + number(fontSize);
    if (bold)
        head += QLatin1Char('b');
    if (indent != 0)
        head += QStringLiteral(" +") + number(indent);
    // Comparing doubles exactly works because the factories compute the height with this very sum.
    if (height != fontSize + 8)
        head += QStringLiteral(" h") + number(height);
    head += spacing;
    if (centerText)
        return head + QStringLiteral(" | ") + *centerText;
    QString text = head + QStringLiteral(" | ") + leftText.value_or(QString());
    if (rightText)
        text += QStringLiteral(" | ") + *rightText;
    return text;
}

QString PrinterService::describeLines(const QList<TicketLine> &lines)
{
    QStringList texts;
    for (const TicketLine &line : lines)
        texts << line.toText();
    return texts.join(QLatin1Char('\n'));
}

// ---- the line list --------------------------------------------------------------------------------

QList<Line> PrinterService::_buildOrderLines(const Json &map, const QString &brandId, int copyCount,
                                             std::optional<int> copyNumber, int feedLines, bool is80mm,
                                             bool isKitchenTicket, bool isReprint)
{
    // Throws before a line is made. A print job has checked the map already, but other callers
    // come straight here.
    _checkReceiptData(map);
    if (_watchWork)
        _watchWork(PrintWork::lineList);
    const QImage logo = _loadReceiptLogo(brandId, map, isKitchenTicket);
    const BrandTaxInfo brand = _loadBrandTaxInfo(brandId, map);
    const bool cancelled = _isReceiptCancelled(map);
    const QList<ReceiptItem> items = _items(map);
    const QString table = _tableText(map);
    const QString date = _receiptDate(map);
    const QString cancelReason = _firstText(map, {"cancel_reason", "cancelReason", "reason"});

    QList<Line> lines;
    // Both are needed: a single copy, or a call without a copy number, gets no heading.
    if (copyCount >= 2 && copyNumber)
        lines << Line::center(QStringLiteral("--- Copy %1 of %2 ---").arg(*copyNumber).arg(copyCount), 14);

    // Prices, tax and payment have no place in the kitchen, so this branch ends with its own feed
    // block and return.
    if (isKitchenTicket) {
        lines << Line::center(brand.brandName, 17, true);
        if (!table.isEmpty())
            lines << Line::center(QStringLiteral("Table: ") + table, 12);
        lines << Line::center(date, 11) << Line::center(QStringLiteral("*** ใบห้องครัว ***"), 15, true);
        if (cancelled)
            addCancelledBlock(lines, cancelReason);
        if (!items.isEmpty()) {
            lines << Line::separator();
            for (const ReceiptItem &item : items)
                _addItemLines(lines, item, true);
        }
        Line check = Line::center(QStringLiteral("*** โปรดตรวจสอบรายการ ***"), 15);
        // Set after the factory call; the extra space comes on top of the row height, which stays
        // 23.
        check.spaceBefore = 6;
        lines << Line::separator() << check;
        _addFeedBlock(lines, feedLines);
        return lines;
    }

    const bool paymentRequest = _isPaymentRequest(map);
    const ReceiptTotals totals = _totals(map, items, brand.vat());

    if (!logo.isNull())
        lines << Line::picture(logo, 70, 6);

    QString title;
    // Cancelled is tested first, so a voided sale is not titled a tax invoice even when the store
    // has a tax id.
    if (cancelled)
        title = isReprint ? QStringLiteral("*** ใบเสร็จยกเลิก (ย้อนหลัง) ***") : QStringLiteral("*** ใบเสร็จยกเลิก ***");
    else if (brand.hasTaxId())
        title = isReprint ? QStringLiteral("*** ใบกำกับภาษีอย่างย่อ (ย้อนหลัง) ***")
                          : QStringLiteral("*** ใบกำกับภาษีอย่างย่อ ***");
    else
        title = isReprint ? QStringLiteral("*** ใบเสร็จรับเงิน (ย้อนหลัง) ***") : QStringLiteral("*** ใบเสร็จรับเงิน ***");
    lines << Line::center(title, 15, true);

    // "Company (Brand)" needs both names; a company alone prints as the store name.
    if (!brand.companyName.isEmpty() && !brand.brandName.isEmpty() && brand.companyName != brand.brandName)
        _addWrappedCenterLines(lines, brand.companyName + QStringLiteral(" (") + brand.brandName + QLatin1Char(')'),
                               is80mm ? 55 : 40, 15, true);
    else
        _addWrappedCenterLines(lines, brand.brandName.isEmpty() ? brand.companyName : brand.brandName,
                               is80mm ? 50 : 36, 17, true);

    if (brand.hasTaxId()) {
        const QString branch = brand.isHeadOffice ? QStringLiteral("สำนักงานใหญ่")
                                                  : QStringLiteral("สาขา ") + brand.branchNumber;
        _addWrappedCenterLines(lines,
                               QStringLiteral("เลขประจำตัวผู้เสียภาษี: ") + brand.taxId + QStringLiteral(" (") + branch +
                                   QLatin1Char(')'),
                               is80mm ? 65 : 52, 11);
    }

    QString contact = brand.address;
    // With no address the phone stands alone, without a leading space. With neither, the text is
    // empty and the wrap helper adds no line.
    if (!brand.phone.isEmpty())
        contact = brand.address.isEmpty() ? QStringLiteral("โทร. ") + brand.phone
                                          : brand.address + QStringLiteral(" โทร. ") + brand.phone;
    _addWrappedCenterLines(lines, contact, is80mm ? 60 : 46, 11);

    const QString bill = _billNumber(map);
    const QString billText = QStringLiteral("บิล: #") + bill;
    const QString tableText = QStringLiteral("โต๊ะ: ") + tableNumberText(table);
    // Bill and table share one row when both are known; a lone one moves to the left, and with
    // neither there is no row.
    if (!bill.isEmpty() && !table.isEmpty())
        lines << Line::row(billText, tableText, 12);
    else if (!bill.isEmpty())
        lines << Line::row(billText, std::nullopt, 12);
    else if (!table.isEmpty())
        lines << Line::row(tableText, std::nullopt, 12);

    lines << Line::row(date, QStringLiteral("แคชเชียร์: ") + _cashierName(map), 11);

    if (cancelled)
        addCancelledBlock(lines, cancelReason);

    if (!items.isEmpty()) {
        lines << Line::separator();
        for (const ReceiptItem &item : items)
            _addItemLines(lines, item, false);
    }
    lines << Line::separator();

    const bool excluded = totals.vatMode == QLatin1String("excluded");
    // A rate of practically zero, or a mode other than the two named here, prints no tax rows and
    // adds nothing to the sum below.
    const bool hasVat = totals.vatRate > 0.001 && (excluded || totals.vatMode == QLatin1String("included"));
    // Without items there is nothing to break down, so the receipt goes straight to its total.
    if (!items.isEmpty()) {
        lines << Line::row(QStringLiteral("ยอดรวม (Subtotal)"), _formatMoney(totals.subtotal), 14);
        if (totals.discount > 0.001)
            lines << Line::row(QStringLiteral("ส่วนลดรวม (Discount)"), _formatMoney(-totals.discount), 14);
        if (hasVat) {
            lines << Line::row(QStringLiteral("Before VAT"), _formatMoney(totals.beforeVat), 13)
                  << Line::row(QStringLiteral("VAT ") + _formatPercent(totals.vatRate) + QStringLiteral(" (") +
                                   totals.vatModeLabel() + QLatin1Char(')'),
                               _formatMoney(totals.vatAmount), 13);
        }
        // What the printed amounts come to against what was charged (cash is rounded up to 0.25 baht),
        // counted in printed satang so the rows add up as printed.
        auto cents = [](double amount) { return std::round(amount * 100) / 100; };
        // Included tax is already inside the subtotal, so only excluded tax is added. Subtotal
        // 100, discount 10 and excluded tax 6.30 make 96.30 as shown.
        const double shown =
            cents(totals.subtotal) - cents(totals.discount) + (hasVat && excluded ? cents(totals.vatAmount) : 0);
        // With a total of 96.50 against 96.30 shown, the row reads 0.20. The outer rounding
        // removes the tiny remainder that subtracting doubles leaves, so a difference of one
        // satang is exactly 0.01 and passes the test below.
        const double rounding = cents(cents(totals.total) - shown);
        if (std::fabs(rounding) >= 0.01)
            lines << Line::row(std::fabs(rounding) < 1 ? QStringLiteral("ปัดเศษ (Rounding)")
                                                       : QStringLiteral("ปรับยอด (Adjustment)"),
                               _formatMoney(rounding), 13);
    }

    // Cancelled wins over a payment request here as well, so a voided bill does not ask for money.
    const QString totalLabel = cancelled        ? QStringLiteral("ยอดรวมสุทธิ (ยกเลิกแล้ว)")
                               : paymentRequest ? QStringLiteral("ยอดที่ต้องชำระ")
                                                : QStringLiteral("ยอดรวมสุทธิ");
    lines << Line::row(totalLabel, _formatMoney(totals.total), 17, true);

    // One note at most: the void text replaces the tax text when both apply. Excluded tax needs no
    // note, as it has its own row above.
    if (cancelled || (hasVat && totals.vatMode == QLatin1String("included"))) {
        Line note = Line::center(cancelled ? QStringLiteral("-- ยอดเงินเป็นโมฆะ (VOID) --")
                                           : QStringLiteral("(ราคารวมภาษีมูลค่าเพิ่ม ") + _formatPercent(totals.vatRate) +
                                                 QStringLiteral(" แล้ว)"),
                                 13, true);
        note.spaceBefore = 2;
        lines << note;
    }

    // A payment request has no money received yet, so the QR block stands in place of the
    // received, change and thank-you rows.
    if (paymentRequest) {
        lines << Line::separator() << Line::center(QStringLiteral("สแกนชำระเงิน PromptPay"), 15, true)
              << Line::qr(_firstText(map, {"promptpay_qr_data", "promptPayQrData", "promptpayQrData"}), 246, 10, 10)
              << Line::center(QStringLiteral("PromptPay: ") +
                                  _firstText(map, {"promptpay_id", "promptPayId", "promptpayId"}),
                              13)
              << Line::center(QStringLiteral("กรุณาชำระตามยอดใน QR"), 13);
    } else {
        // A receipt that names no method prints as CASH.
        const QString method = _firstText(map, {"payment_method", "paymentMethod"}, QStringLiteral("CASH"));
        lines << Line::separator()
              << Line::row(QStringLiteral("รับเงิน (Received)"),
                           _formatMoney(_firstDouble(map, {"received_amount", "receivedAmount", "cash_received"})), 14)
              << Line::row(QStringLiteral("เงินทอน (Change)"),
                           _formatMoney(_firstDouble(map, {"change_amount", "changeAmount"})), 14)
              << Line::separator() << Line::center(QStringLiteral("ชำระโดย: ") + method.toUpper(), 13)
              << Line::blank(4);
        if (cancelled)
            lines << Line::center(QStringLiteral("*** ใบเสร็จนี้ถูกยกเลิกแล้ว ***"), 14, true) << Line::blank(6);
        else
            lines << Line::center(QStringLiteral("ขอบคุณที่ใช้บริการ"), 14, true)
                  << Line::center(QStringLiteral("Thank you"), 13);
    }

    _addFeedBlock(lines, feedLines);
    return lines;
}

void PrinterService::_addItemLines(QList<TicketLine> &lines, const ReceiptItem &item, bool isKitchenTicket,
                                   double scaleFactor)
{
    // Rounded to whole dots, halves going up: a factor of 1.5 gives 23, 20 and 27 for item size,
    // detail size and indent.
    const double itemSize = std::round(15 * scaleFactor);
    const double detailSize = std::round(13 * scaleFactor);
    const double detailIndent = std::round(18 * scaleFactor);

    const QString head = QString::number(item.qty) + QStringLiteral("x ") + item.name;
    // The kitchen gets no right text at all, so the price column stays away instead of printing
    // empty.
    lines << Line::row(head, isKitchenTicket ? std::nullopt : std::optional<QString>(_formatMoney(item.lineTotal)),
                       itemSize);

    const QString label = _variantLabel(item.variant);
    if (!label.isEmpty())
        lines << Line::row(QStringLiteral("- (") + label + QLatin1Char(')'), std::nullopt, detailSize, false,
                           detailIndent);
    for (const QString &option : item.note.options)
        lines << Line::row(QStringLiteral("- ") + option, std::nullopt, detailSize, false, detailIndent);

    for (const Json &topping : item.toppings) {
        const QString name = receiptToppingName(topping);
        // A topping without a name is skipped whole, its price included; the item's line total is
        // not touched by that.
        if (name.isEmpty())
            continue;
        const qint64 quantity = receiptToppingQuantity(topping);
        QString text = QStringLiteral("+ ") + name + QStringLiteral(" x") + QString::number(quantity);
        // Price per piece: 10 with a quantity of 2 shows 20 in the brackets. A price of zero shows
        // no brackets.
        const double price = receiptToppingPrice(topping);
        // A topping that takes something off ("ไม่ใส่ไข่") shows what it took.
        if (!isKitchenTicket && price > 0)
            text += QStringLiteral(" (+฿") + _formatMoney(price * double(quantity)) + QLatin1Char(')');
        else if (!isKitchenTicket && price < 0)
            text += QStringLiteral(" (-฿") + _formatMoney(-price * double(quantity)) + QLatin1Char(')');
        lines << Line::row(text, std::nullopt, detailSize, false, detailIndent);
    }

    if (!item.note.text.isEmpty()) {
        // Larger type leaves fewer columns: 24 at factor 1, 16 at factor 1.5. The factor must be
        // above zero, since it divides here.
        const QStringList pieces = _wrapVisual(item.note.text, int(std::round(24 / scaleFactor)));
        for (qsizetype i = 0; i < pieces.size(); ++i)
            lines << Line::row((i == 0 ? QStringLiteral("Note: ") : QStringLiteral("      ")) + pieces[i], std::nullopt,
                               detailSize);
    }

    // The sign of the stored discount does not matter: 5 and -5 both print as a deduction of 5.
    if (!isKitchenTicket && std::fabs(item.discount) > 0.001)
        lines << Line::row(QStringLiteral("(ส่วนลด)"), _formatMoney(-std::fabs(item.discount)), detailSize, false,
                           detailIndent);
}

void PrinterService::_addWrappedCenterLines(QList<TicketLine> &lines, const QString &text, int maxChars,
                                            double fontSize, bool bold)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // A text that fits is printed as it stands, without being split and joined.
    if (trimmed.size() <= maxChars) {
        lines << Line::center(trimmed, fontSize, bold);
        return;
    }
    // Lengths count UTF-16 units as stored, so Thai marks count; a word longer than the limit stands alone.
    QString current;
    // Fills each line as far as it goes. With a limit of 10, "aaaa bbbb cccc" gives "aaaa bbbb",
    // which is 9 long, and then "cccc", because joining it would make 14.
    for (const QString &word : trimmed.split(QLatin1Char(' '))) {
        if (current.isEmpty())
            current = word;
        else if (current.size() + 1 + word.size() <= maxChars)
            current += QLatin1Char(' ') + word;
        else {
            lines << Line::center(current, fontSize, bold);
            current = word;
        }
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // waiting here.
    if (!current.isEmpty())
        lines << Line::center(current, fontSize, bold);
}

double PrinterService::_feedBlankHeight(int feedLines)
{
    // The named steps have set heights that need not follow the formula: 3 gives 80 and not 84, 14
    // gives 400 and not 392. Any other count takes 28 dots a line, so 5 gives 140.
    switch (feedLines) {
    case 3: return 80;
    case 6: return 160;
    case 10: return 280;
    case 14: return 400;
    case 20: return 560;
    default: return 28.0 * feedLines;
    }
}

void PrinterService::_addFeedBlock(QList<TicketLine> &lines, int feedLines)
{
    // Zero or less leaves out the tear mark and the separator too, not just the blank space.
    if (feedLines < 1)
        return;
    lines << Line::blank(_feedBlankHeight(feedLines))
          << Line::center(QStringLiteral("- - - - - ✂ รอยฉีกกระดาษ - - - - -"), 11, true) << Line::separator();
}

namespace {

// Thai marks written above or below a letter take no room of their own.
bool isThaiMark(char32_t cp)
{
    return cp == 0xE31 || (cp >= 0xE34 && cp <= 0xE3A) || (cp >= 0xE47 && cp <= 0xE4E);
}

int codePointWidth(char32_t cp)
{
    // In "กิน" the vowel above the first letter counts 0, so three code points take two columns.
    if (cp >= 0xE00 && cp <= 0xE7F)
        return isThaiMark(cp) ? 0 : 1;
    return (cp < 0x300 || cp > 0xE4E) ? 1 : 0;
}

bool hasThai(const QString &text)
{
    // Looking at single UTF-16 units is enough, since the Thai block lies outside the surrogate
    // range.
    for (const QChar c : text)
        if (c.unicode() >= 0xE00 && c.unicode() <= 0xE7F)
            return true;
    return false;
}

// Vowels that follow their letter (ะ า ำ ๅ) or stand before it (เ แ โ ใ ไ) stay with that letter.
bool followsLetter(char32_t cp)
{
    return (cp >= 0xE30 && cp <= 0xE33) || cp == 0xE45;
}

bool leadsLetter(char32_t cp)
{
    return cp >= 0xE40 && cp <= 0xE44;
}

// A word cut into pieces of at most maxVisual, at the last place before the row is full where a break
// may stand: before a character that takes room, never between a letter and its marks or its vowel.
QStringList splitLongWord(const QString &word, int maxVisual)
{
    QStringList pieces;
    QString current;
    int width = 0;
    qsizetype breakAt = -1;
    int widthAtBreak = 0;
    char32_t previous = 0;
    // Going by code point keeps a surrogate pair whole.
    for (const char32_t cp : word.toUcs4()) {
        const int w = codePointWidth(cp);
        // Noted before the character is appended, so breakAt is the index in current where it
        // would start. The index counts UTF-16 units, as left() and mid() need, while the widths
        // count columns; the two must not be mixed.
        if (w > 0 && !followsLetter(cp) && !leadsLetter(previous)) {
            breakAt = current.size();
            widthAtBreak = width;
        }
        previous = cp;
        // With a limit of 3, "กขคา" overflows at its last vowel, which may not be parted from its
        // letter. The last allowed break was before "ค", so the pieces are "กข" and "คา". Needing
        // breakAt above 0 avoids an empty piece; with no break to use, the row runs over its
        // limit.
        if (w > 0 && width + w > maxVisual && breakAt > 0) {
            pieces << current.left(breakAt);
            current = current.mid(breakAt);
            // What moves to the new row keeps its width: 3 columns less the 2 before the break
            // leave 1.
            width -= widthAtBreak;
            // The old index pointed into the text before the cut and would be wrong in the
            // shortened one.
            breakAt = -1;
        }
        current += QString::fromUcs4(&cp, 1);
        width += w;
    }
    // A character is appended after each cut, so a word that is not empty always ends with a last
    // piece here.
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

} // namespace

int PrinterService::_visualLength(const QString &text)
{
    // Thai counts as it shows: letters and spacing vowels 1, marks above and below 0.
    int length = 0;
    // "เด็ก" is stored as four characters but measures 3, because the mark above takes no column.
    for (const char32_t cp : text.toUcs4())
        length += codePointWidth(cp);
    return length;
}

QStringList PrinterService::_wrapVisual(const QString &text, int maxVisual)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QStringList pieces;
    QString current;
    // Line breaks and runs of blanks act as one space, and a text of nothing but blanks gives an
    // empty list.
    for (const QString &word : text.trimmed().split(whiteSpace, Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // A first word is taken whatever its width; without the test for empty, an overlong one
        // would put an empty row before it.
        if (!current.isEmpty() && _visualLength(candidate) > maxVisual) {
            pieces << current;
            current = word;
        } else {
            current = candidate;
        }
        // Thai runs without spaces: a run wider than the row breaks between letters, never losing its end.
        if (maxVisual > 0 && _visualLength(current) > maxVisual && hasThai(current)) {
            QStringList parts = splitLongWord(current, maxVisual);
            // The last piece stays open so that the next word can still join its row; the full
            // pieces before it are done. The list cannot be empty, since current is not.
            current = parts.takeLast();
            pieces << parts;
        }
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

} // namespace app
