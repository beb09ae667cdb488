// The A4 tax invoice page, drawn with QPainter for the preview, the page pictures and the PDF alike.
#include "app/receipts/tax_invoice_page_painter.h"

#include "app/core/currency_helper.h"
#include "app/kit/theme/app_colors.h"
#include "app/main.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

using theme::AppColors;

namespace {

// The family of a font file, registered once per process; "" when it cannot be loaded.
QString familyOf(const QString &path)
{
    static QHash<QString, QString> loaded;
    if (const auto it = loaded.constFind(path); it != loaded.cend())
        return *it;
    QString family;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    // Only a successful load is remembered, so a file that failed is tried again at the next call.
    if (!family.isEmpty())
        loaded.insert(path, family);
    return family;
}

// Colours of the document.
const QColor &green() { return AppColors::brandDeep; }
QColor paleGreen() { return AppColors::brandLight; }
QColor lightGrey() { return AppColors::surfaceMuted; }
QColor lineGrey() { return AppColors::border; }
QColor grey() { return AppColors::textSecondary; }
QColor ink() { return AppColors::textPrimary; }
QColor blue() { return AppColors::info; }
QColor paleBlue() { return AppColors::withAlpha(AppColors::info, 0.07); }

// One line of text in a stacked block.
struct Line {
    QString text;
    double size = 10;
    bool bold = false;
    QColor colour = AppColors::textPrimary;
    // Gap above this line in page units; measure() and draw() both count it, also for the first
    // line of a block.
    double spaceBefore = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

// Measures and draws wrapped text and simple shapes in page units. Heights come from the same font
// and device that draw the text, so a box sized with measure() fits what draw() puts in it, as
// long as both get the same width. It holds references only: the painter and the style must
// outlive it.
class PagePainter {
public:
    PagePainter(QPainter &painter, const InvoicePageStyle &style) : _p(painter), _style(style) {}

    double s(double onScreen, double inPdf) const { return _style.pick(onScreen, inPdf); }

    QFont font(double size, bool bold) const
    {
        // The bold and regular files may report the same family name, so the bold flag is set as
        // well to pick the right face.
        QFont f(bold ? _style.fonts.bold : _style.fonts.regular);
        f.setBold(bold);
        // Without hinting, glyph widths scale evenly, which keeps line breaks close between the
        // screen page, enlarged pictures and the PDF.
        f.setHintingPreference(QFont::PreferNoHinting);
        // Sizes are in the page's units; the device's dpi turns them into points.
        const double dpi = _p.device() ? _p.device()->logicalDpiY() : 72;
        // On a 96 dpi image a size of 10 becomes 7.5 points, which is 10 pixels again; on the 72
        // dpi PDF writer it stays 10 points.
        f.setPointSizeF(size * 72.0 / dpi);
        return f;
    }

    double textHeight(const QString &text, double size, bool bold, double width) const
    {
        // The rectangle is far taller than any text here, so only the width limits the layout.
        // Line breaks inside the text count too, which gives the two-line column headers their
        // height.
        const QFontMetricsF metrics(font(size, bold), _p.device());
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }

    double textWidth(const QString &text, double size, bool bold) const
    {
        // The width on a single line, without wrapping; used where a box or a neighbouring label
        // must make room for the text.
        return QFontMetricsF(font(size, bold), _p.device()).horizontalAdvance(text);
    }

    // Draws wrapped text with its top left at x, y and returns the height it took, so callers can
    // stack blocks. It leaves its font and pen set on the painter, so code that strokes afterwards
    // must set its own pen.
    double text(const QString &text, double x, double y, double width, double size, bool bold, const QColor &colour,
                Qt::Alignment align = Qt::AlignLeft)
    {
        const double height = textHeight(text, size, bold, width);
        _p.setFont(font(size, bold));
        _p.setPen(colour);
        _p.drawText(QRectF(x, y, width, height), int(align | Qt::AlignTop | Qt::TextWordWrap), text);
        return height;
    }

    // Must add up exactly what draw() advances by, since boxes are sized with this before their
    // text is drawn.
    double measure(const QList<Line> &lines, double width) const
    {
        double height = 0;
        for (const Line &line : lines)
            height += line.spaceBefore + textHeight(line.text, line.size, line.bold, width);
        return height;
    }

    // Returns the height used, not the new y: two lines of 12 and 10 with a gap of 4 before the
    // second give 26.
    double draw(const QList<Line> &lines, double x, double y, double width)
    {
        const double top = y;
        for (const Line &line : lines) {
            y += line.spaceBefore;
            y += text(line.text, x, y, width, line.size, line.bold, line.colour, line.align);
        }
        return y - top;
    }

    // Saves and restores the painter, so the pen and brush of a box do not reach later drawing.
    void box(const QRectF &rect, const QColor &fill, const QColor &border, double borderWidth, double radius = 6)
    {
        _p.save();
        // A border width of 0 has to become NoPen, because Qt draws a pen of width 0 as a
        // one-pixel line.
        _p.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
        _p.setBrush(fill);
        _p.drawRoundedRect(rect, radius, radius);
        _p.restore();
    }

    // A filled rectangle instead of a stroked line: y is its top edge and the thickness grows
    // downwards, so callers move on by exactly that thickness.
    void rule(double x, double y, double width, double thickness, const QColor &colour)
    {
        _p.fillRect(QRectF(x, y, width, thickness), colour);
    }

    QPainter &painter() { return _p; }

private:
    QPainter &_p;
    const InvoicePageStyle &_style;
};

QString money(double amount)
{
    return CurrencyHelper::format(amount);
}

struct Column {
    QString header;
    Qt::Alignment align;
    double width; // 0: the rest
};

// The five fixed columns take 36 + 42 + 62 + 52 + 68 = 260 units and the description gets the
// rest: 271 of the 531 units between the screen margins. The description is found by its index 1,
// and the cells passed to drawRow follow this same order.
QList<Column> columns(double contentWidth)
{
    QList<Column> cols{{QStringLiteral("ลำดับ\nNo."), Qt::AlignHCenter, 36},
                       {QStringLiteral("รายการสินค้า / รายละเอียด\nDescription"), Qt::AlignLeft, 0},
                       {QStringLiteral("จำนวน\nQty"), Qt::AlignHCenter, 42},
                       {QStringLiteral("ราคา/หน่วย\nUnit Price"), Qt::AlignRight, 62},
                       {QStringLiteral("ส่วนลด\nDiscount"), Qt::AlignRight, 52},
                       {QStringLiteral("จำนวนเงิน\nAmount"), Qt::AlignRight, 68}};
    double fixed = 0;
    for (const Column &c : cols)
        fixed += c.width;
    cols[1].width = contentWidth - fixed;
    return cols;
}

} // namespace

// A pair counts only when both of its files load, so regular text of one typeface is never mixed
// with bold of the other. Repeated calls are cheap, since familyOf() remembers what it has
// registered.
InvoiceFonts loadInvoiceFonts()
{
    const QDir fonts(QDir(assetsDirectory()).filePath(QStringLiteral("fonts")));
    for (const auto &[regular, bold] : {std::pair{"Sarabun-Regular.ttf", "Sarabun-Bold.ttf"},
                                        std::pair{"Kanit-Regular.ttf", "Kanit-Bold.ttf"}}) {
        const QString regularFamily = familyOf(fonts.filePath(QString::fromLatin1(regular)));
        const QString boldFamily = familyOf(fonts.filePath(QString::fromLatin1(bold)));
        if (!regularFamily.isEmpty() && !boldFamily.isEmpty())
            return {regularFamily, boldFamily};
    }
    throw std::runtime_error("Invoice fonts not found in " + fonts.path().toStdString());
}

InvoicePageStyle InvoicePageStyle::screen(const InvoiceFonts &fonts)
{
    // The margins are left, top, right, bottom. They leave 595 - 32 - 32 = 531 units for the
    // content.
    return {false, QMarginsF(32, 28, 32, 24), fonts};
}

InvoicePageStyle InvoicePageStyle::print(const InvoiceFonts &fonts)
{
    // Narrower side margins than on screen: about 595.28 - 56 = 539.28 points remain for the
    // content.
    return {true, QMarginsF(28, 24, 28, 24), fonts};
}

// Lays the page out from the top down: y is the next free position and each section moves it by
// its measured height. The footer and the signatures are placed from the bottom edge instead. The
// caller has already split the items into pages; this draws the rows it is given. The caller's
// painter state is saved at the start and restored at the end.
void paintTaxInvoicePage(QPainter &painter, const TaxInvoiceDocument &document, const A4InvoicePageData &page,
                         const QSizeF &pageSize, const InvoicePageStyle &style, const QDateTime &printedAt)
{
    PagePainter p(painter, style);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), pageSize), Qt::white);

    const QMarginsF &m = style.margins;
    const double left = m.left();
    const double width = pageSize.width() - m.left() - m.right();
    double y = m.top();

    // 1–2. Accent rule.
    p.rule(left, y, width, 4, green());
    y += 4 + p.s(14, 12);

    // 3. Seller and title box.
    const QList<Line> title{{QStringLiteral("ใบเสร็จรับเงิน / ใบกำกับภาษี"), 13, true, green(), 0, Qt::AlignHCenter},
                            {QStringLiteral("TAX INVOICE / RECEIPT"), 9, true, green(), 0, Qt::AlignHCenter},
                            {QStringLiteral("(ต้นฉบับ / ORIGINAL)"), p.s(9, 8), false, grey(), 2, Qt::AlignHCenter}};
    // The title box is as wide as its widest line, and the seller block gets what is left.
    double titleWidth = 0;
    for (const Line &line : title)
        titleWidth = std::max(titleWidth, p.textWidth(line.text, line.size, line.bold));
    const double titlePadding = 10;
    // The extra 2 is one unit for the border on each side; the title text is therefore drawn at
    // the padding plus 1.
    const double titleBoxWidth = titleWidth + 2 * titlePadding + 2;
    const double sellerWidth = width - titleBoxWidth - 14;

    QList<Line> seller{{document.sellerNameTh(), p.s(17, 16), true, ink()}};
    if (const QString en = document.sellerNameEn(); !en.isEmpty())
        seller << Line{en, p.s(11, 10), false, grey()};
    const QString taxId = document.sellerTaxId();
    // The tax ID line stays even without a number and then shows a dash, while an empty English
    // name or address drops its line.
    seller << Line{QStringLiteral("เลขประจำตัวผู้เสียภาษี / Tax ID: ") + (taxId.isEmpty() ? QStringLiteral("-") : taxId),
                   p.s(11, 10), true, ink(), 4};
    seller << Line{QStringLiteral("สาขา / Branch: ") + document.sellerBranch(), p.s(10, 9), false, ink()};
    if (const QString address = document.sellerAddress(); !address.isEmpty())
        seller << Line{QStringLiteral("ที่อยู่ / Address: ") + address, p.s(10, 9), false, grey()};

    // The seller text has no box, so it can be drawn at once and its height taken from the result.
    // The title has to be measured first, because its filled box must be painted before the text
    // on top of it.
    const double sellerHeight = p.draw(seller, left, y, sellerWidth);
    const double titleHeight = p.measure(title, titleWidth) + 2 * titlePadding;
    const QRectF titleBox(left + width - titleBoxWidth, y, titleBoxWidth, titleHeight);
    p.box(titleBox, paleGreen(), green(), 1.5);
    p.draw(title, titleBox.left() + titlePadding + 1, titleBox.top() + titlePadding, titleWidth);
    // The taller of the two blocks decides where the divider goes.
    y += std::max(sellerHeight, titleHeight);

    // 4. Divider.
    y += p.s(12, 10);
    p.rule(left, y, width, p.s(1, 0.8), lineGrey());
    y += p.s(1, 0.8) + p.s(10, 8);

    // 5. Buyer and document boxes, 6 : 4.
    const BuyerTaxInfo &buyer = document.buyer();
    QList<Line> buyerLines{{QStringLiteral("ข้อมูลผู้ซื้อ / Customer Information:"), p.s(11, 10), true, green()},
                           {QStringLiteral("ชื่อ: ") + buyer.name, p.s(11, 10), true, ink(), 4}};
    if (!buyer.nameEn.isEmpty())
        buyerLines << Line{QStringLiteral("Name (EN): ") + buyer.nameEn, p.s(10, 9), false, grey()};
    // The brackets hold either the head office wording or the branch number, so the branch number
    // shows only for a buyer that is not a head office.
    buyerLines << Line{QStringLiteral("เลขผู้เสียภาษี: ") + (buyer.taxId.isEmpty() ? QStringLiteral("-") : buyer.taxId) +
                           QStringLiteral(" (") +
                           (buyer.isHeadOffice ? QStringLiteral("สำนักงานใหญ่") : QStringLiteral("สาขา ") + buyer.branchNumber) +
                           QLatin1Char(')'),
                       p.s(10, 9), false, ink(), 2};
    if (!buyer.address.isEmpty())
        buyerLines << Line{QStringLiteral("ที่อยู่: ") + buyer.address, p.s(10, 9), false, ink()};
    // One contact line serves both values: it appears when either is present, and the bullet comes
    // only with an email.
    if (!buyer.phone.isEmpty() || !buyer.email.isEmpty())
        buyerLines << Line{QStringLiteral("ติดต่อ: ") + buyer.phone + QLatin1Char(' ') +
                               (buyer.email.isEmpty() ? QString() : QStringLiteral("• ") + buyer.email),
                           p.s(10, 9), false, ink()};

    QList<Line> documentLines{{QStringLiteral("ข้อมูลเอกสาร / Invoice Details:"), p.s(11, 10), true, green()},
                              {QStringLiteral("เลขที่ / No: ") + document.invoiceNo(), p.s(11, 10), true, ink(), 4}};
    // The page index counts from 0, so index 1 of 3 prints as 2 / 3. A single-page invoice has no
    // such line.
    if (page.totalPages > 1)
        documentLines << Line{QStringLiteral("หน้า / Page: %1 / %2").arg(page.pageIndex + 1).arg(page.totalPages),
                              p.s(10, 9), true, green(), 2};
    // The gap of 2 belongs to the first line below the number. With several pages the page line
    // already has it, so the date takes none.
    documentLines << Line{QStringLiteral("วันที่ / Date: ") + document.formattedDate(), p.s(10, 9), false, ink(),
                          page.totalPages > 1 ? 0.0 : 2.0};
    documentLines << Line{QStringLiteral("เวลา / Time: ") + document.formattedTime(), p.s(10, 9), false, ink()};
    documentLines << Line{QStringLiteral("แคชเชียร์ / Cashier: ") + document.cashier(), p.s(10, 9), false, ink()};
    documentLines << Line{QStringLiteral("ชำระโดย / Payment: ") + document.paymentMethodLabel(), p.s(10, 9), false, ink()};

    const double boxPadding = 10;
    const double gap = 10;
    // On screen this gives (531 - 10) * 0.6 = 312.6 units to the buyer and 208.4 to the document
    // details.
    const double buyerWidth = (width - gap) * 0.6;
    const double documentWidth = width - gap - buyerWidth;
    // Both boxes share the height of the taller text. Each stack is measured at the same inner
    // width it is drawn with below; a different width could wrap differently and overrun the box.
    const double infoHeight = std::max(p.measure(buyerLines, buyerWidth - 2 * boxPadding),
                                       p.measure(documentLines, documentWidth - 2 * boxPadding)) +
                              2 * boxPadding;
    p.box(QRectF(left, y, buyerWidth, infoHeight), lightGrey(), lineGrey(), 1);
    p.box(QRectF(left + buyerWidth + gap, y, documentWidth, infoHeight), lightGrey(), lineGrey(), 1);
    p.draw(buyerLines, left + boxPadding, y + boxPadding, buyerWidth - 2 * boxPadding);
    p.draw(documentLines, left + buyerWidth + gap + boxPadding, y + boxPadding, documentWidth - 2 * boxPadding);
    y += infoHeight + 12;

    // 7. Items table.
    const QList<Column> cols = columns(width);
    const double padX = p.s(6, 5);
    const double padY = p.s(7, 5);
    const QPen cellBorder(lineGrey(), 0.5);
    // Draws one table row at y and moves y below it. The first pass finds the tallest cell, the
    // second draws every cell at that height, so a long description stretches the whole row. The
    // cells must hold one string for each column.
    auto drawRow = [&](const QStringList &cells, double size, bool headerRow, int rowIndex) {
        double height = 0;
        for (qsizetype c = 0; c < cols.size(); ++c) {
            // The amount column is bold in every row. The second pass must choose the same weight,
            // or the measured height would not match the drawn text.
            const bool bold = headerRow || c == cols.size() - 1;
            height = std::max(height, p.textHeight(cells[c], size, bold, cols[c].width - 2 * padX));
        }
        height += 2 * (headerRow ? p.s(6, 5) : padY);
        // The stripes count rows within the page, so the first item row of each page is white.
        const QColor fill = headerRow ? green() : (rowIndex % 2 == 0 ? QColor(Qt::white) : lightGrey());
        double x = left;
        for (qsizetype c = 0; c < cols.size(); ++c) {
            const QRectF cell(x, y, cols[c].width, height);
            painter.fillRect(cell, fill);
            // Set again for each cell, because drawing the text of the previous cell replaced the
            // pen.
            painter.setPen(cellBorder);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell);
            const bool bold = headerRow || c == cols.size() - 1;
            const double textHeight = p.textHeight(cells[c], size, bold, cols[c].width - 2 * padX);
            // Centres the text vertically: a text 14 high in a row 30 high starts 8 below the
            // row's top. Headers are centred across the column whatever its own alignment.
            p.text(cells[c], x + padX, y + (height - textHeight) / 2, cols[c].width - 2 * padX, size, bold,
                   headerRow ? QColor(Qt::white) : ink(), headerRow ? Qt::AlignHCenter : cols[c].align);
            x += cols[c].width;
        }
        y += height;
    };
    QStringList headers;
    for (const Column &c : cols)
        headers << c.header;
    drawRow(headers, p.s(9.5, 8.5), true, 0);
    // Row numbers run on from the page's startNo: with startNo 11 the first row is 11 and the
    // third is 13. A row without a discount shows a dash instead of a zero amount.
    for (qsizetype i = 0; i < page.items.size(); ++i) {
        const Json &item = page.items[i];
        const double lineDiscount = TaxInvoiceDocument::itemDiscount(item);
        drawRow({QString::number(page.startNo + i), TaxInvoiceDocument::itemDescription(item),
                 TaxInvoiceDocument::formatQuantity(TaxInvoiceDocument::itemQuantity(item)),
                 money(TaxInvoiceDocument::itemUnitPrice(item)), lineDiscount > 0 ? money(lineDiscount) : QStringLiteral("-"),
                 money(TaxInvoiceDocument::rowAmount(item))},
                p.s(10, 8.5), false, int(i));
    }

    // 9. Footer, and above it the signatures of the last page.
    const QString footer = QStringLiteral("เอกสารนี้ออกโดยระบบขายหน้าร้าน POS Plattera • หน้า %1/%2 • วันที่พิมพ์ %3")
                               .arg(page.pageIndex + 1)
                               .arg(page.totalPages)
                               .arg(printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    const double footerSize = p.s(9, 8);
    // Measured up from the bottom margin, so the footer keeps its place however many rows the page
    // has. It is worked out before the page end because the signatures are placed from it.
    const double footerY = pageSize.height() - m.bottom() - p.textHeight(footer, footerSize, false, width);
    p.text(footer, left, footerY, width, footerSize, false, grey(), Qt::AlignHCenter);

    // 8. Page end.
    y += 10;
    // A page with others after it ends in a carried-forward bar; the totals, the amount in words
    // and the signatures belong to the last page alone.
    if (!page.isLastPage) {
        // The index counts from 0, so the page after index 0 is printed as page 2.
        const QString next = QString::number(page.pageIndex + 2);
        const QString continued = QStringLiteral("(มีต่อหน้า ") + next + QStringLiteral(" / Continued on Page ") + next + QLatin1Char(')');
        const QString carried = QStringLiteral("ยอดยกไป (Carried Forward): ") + money(page.runningSubtotal);
        // The bar is split into two equal halves inside its padding, and its height follows
        // whichever text wraps to more lines.
        const double half = (width - 2 * boxPadding) / 2;
        const double height = std::max(p.textHeight(continued, p.s(10.5, 9.5), true, half),
                                       p.textHeight(carried, p.s(11, 10), true, half)) +
                              2 * boxPadding;
        p.box(QRectF(left, y, width, height), paleGreen(), green(), 0.8);
        p.text(continued, left + boxPadding, y + boxPadding, half, p.s(10.5, 9.5), true, green());
        p.text(carried, left + boxPadding + half, y + boxPadding, half, p.s(11, 10), true, ink(), Qt::AlignRight);
    } else {
        // On screen the words take 45 percent, 234.45 of 521 units, which leaves 286.55 for the
        // summary. In the PDF the two boxes are equally wide.
        const double wordsShare = style.pdf ? 0.5 : 9.0 / 20.0;
        const double wordsWidth = (width - gap) * wordsShare;
        const double summaryWidth = width - gap - wordsWidth;
        const QList<Line> words{{QStringLiteral("จำนวนเงินตัวอักษร (Baht in Words):"), p.s(10, 9), false, ink()},
                                {document.amountInWords(), p.s(11, 10), true, blue(), 4},
                                {QStringLiteral("หมายเหตุ / Remark: ขอบคุณที่ใช้บริการ"), p.s(9, 8), false, grey(), 8}};

        // Taken once, since the document works its values out anew at each call.
        const InvoiceVat vat = document.vat();
        const double discount = document.discount();
        struct SummaryLine {
            QString label;
            QString amount;
        };
        // Only rows that apply are collected, because their number sets the height of the box: the
        // subtotal is always there, the discount needs an amount above 0, and VAT adds two rows or
        // none.
        QList<SummaryLine> lines{{QStringLiteral("รวมมูลค่าสินค้า (Subtotal):"), money(document.subtotal())}};
        if (discount > 0)
            lines << SummaryLine{QStringLiteral("ส่วนลดรวม (Total Discount):"), QStringLiteral("-") + money(discount)};
        if (vat.shown) {
            lines << SummaryLine{QStringLiteral("มูลค่าก่อนภาษี (Amount Before VAT):"), money(vat.beforeVat)};
            lines << SummaryLine{vat.label, money(vat.amount)};
        }
        // The label depends on the size, not the sign: -0.25 is printed as rounding, -3 as an
        // adjustment.
        if (const double rounding = document.rounding(); rounding != 0)
            lines << SummaryLine{std::fabs(rounding) < 1 ? QStringLiteral("ปัดเศษ (Rounding):")
                                                         : QStringLiteral("ปรับยอด (Adjustment):"),
                                 money(rounding)};
        const double labelSize = p.s(9.5, 9);
        const double amountSize = p.s(10, 9);
        const double innerWidth = summaryWidth - 2 * boxPadding;
        // One sample letter gives the height of a text line, so all summary rows are equally high.
        // The added 4 leaves space around the text, which starts 2 below the top of its row.
        const double lineHeight = std::max(p.textHeight(QStringLiteral("ก"), labelSize, false, innerWidth),
                                           p.textHeight(QStringLiteral("ก"), amountSize, false, innerWidth)) +
                                  4;
        const QString grandLabel = QStringLiteral("จำนวนเงินรวมทั้งสิ้น (Grand Total):");
        // The added 8 is the 4 units above the text, which is drawn at sy + 4, and 4 below it.
        const double grandHeight = std::max(p.textHeight(grandLabel, p.s(10.5, 10), true, innerWidth),
                                            p.textHeight(QStringLiteral("ก"), p.s(11.5, 11), true, innerWidth)) +
                                   8;
        // Mirrors the steps of sy below, so the two must change together. Three rows of 18 and a
        // grand total of 25 give 54 + 13 + 25 + 20 = 112.
        const double summaryHeight = lines.size() * lineHeight + 6 + 1 + 6 + grandHeight + 2 * boxPadding;
        const double wordsHeight = p.measure(words, wordsWidth - 2 * boxPadding) + 2 * boxPadding;
        // Both boxes get the height of the taller one, so their lower edges line up.
        const double rowHeight = std::max(summaryHeight, wordsHeight);

        p.box(QRectF(left, y, wordsWidth, rowHeight), paleBlue(), AppColors::withAlpha(blue(), 0.25), 0.8);
        p.draw(words, left + boxPadding, y + boxPadding, wordsWidth - 2 * boxPadding);

        const double sx = left + wordsWidth + gap;
        p.box(QRectF(sx, y, summaryWidth, rowHeight), Qt::white, lineGrey(), 1);
        double sy = y + boxPadding;
        for (const SummaryLine &line : lines) {
            const double amountWidth = p.textWidth(line.amount, amountSize, false) + 2;
            // The label keeps to one line, cut with an ellipsis when the amount needs the room.
            const QFontMetricsF metrics(p.font(labelSize, false), painter.device());
            // The label is cut to 2 units less than the width it is drawn in, so the shortened
            // text does not wrap to a second line.
            const QString label = metrics.elidedText(line.label, Qt::ElideRight, innerWidth - amountWidth - 6);
            p.text(label, sx + boxPadding, sy + 2, innerWidth - amountWidth - 4, labelSize, false, grey());
            // Right-aligned over the full inner width, so the amounts line up in one column; the
            // label has already left them their room.
            p.text(line.amount, sx + boxPadding, sy + 2, innerWidth, amountSize, false, ink(), Qt::AlignRight);
            sy += lineHeight;
        }
        sy += 6;
        p.rule(sx + boxPadding, sy, innerWidth, p.s(1, 0.8), lineGrey());
        // Moves on by a full unit even in the PDF, where the rule is 0.8 thick, because the box
        // height counted 1 for it.
        sy += 1 + 6;
        // The band reaches 4 units past the text on both sides, and its border width of 0 means no
        // outline.
        p.box(QRectF(sx + boxPadding - 4, sy, innerWidth + 8, grandHeight), paleGreen(), paleGreen(), 0, 4);
        const QString grandAmount = money(document.total());
        const double grandAmountWidth = p.textWidth(grandAmount, p.s(11.5, 11), true) + 2;
        p.text(grandLabel, sx + boxPadding, sy + 4, innerWidth - grandAmountWidth - 6, p.s(10.5, 10), true, ink());
        p.text(grandAmount, sx + boxPadding, sy + 4, innerWidth, p.s(11.5, 11), true, green(), Qt::AlignRight);

        // Signatures, pushed down to just above the footer.
        const double captionSize = p.s(10, 9);
        const double dateSize = p.s(9, 8);
        const QString dateLine = QStringLiteral("วันที่ / Date ......./......./...........");
        // From the top: 35 units of blank space to sign in, 1 for the rule, 4 below it, then a
        // line of caption and the date line. The lambda below steps through the same numbers.
        const double signatureHeight = 35 + 1 + 4 + p.textHeight(QStringLiteral("ก"), captionSize, false, 220) +
                                       p.textHeight(dateLine, dateSize, false, 220);
        const double signatureTop = footerY - p.s(12, 8) - signatureHeight;
        // Draws one block 220 units wide from its left edge x. The rule is 200 wide and set in by
        // 10, which centres it over the caption.
        auto signature = [&](double x, const QString &caption) {
            double at = signatureTop + 35;
            p.rule(x + 10, at, 200, 0.8, grey());
            at += 1 + 4;
            at += p.text(caption, x, at, 220, captionSize, false, ink(), Qt::AlignHCenter);
            p.text(dateLine, x, at, 220, dateSize, false, grey(), Qt::AlignHCenter);
        };
        signature(left, QStringLiteral("ผู้รับมอบอำนาจ / Authorized Signature"));
        // Starting 220 units before the right margin puts the right edge of this block exactly on
        // it.
        signature(left + width - 220, QStringLiteral("ผู้รับเงิน / Cashier / Collector"));
    }
    painter.restore();
}

// Lays the page out at its normal size and lets the painter's scale enlarge it, so text is drawn
// at the full pixel resolution and lines break the same at any scale. A scale of 2 gives a picture
// of 1190 × 1684 pixels.
QImage renderTaxInvoicePage(const TaxInvoiceDocument &document, const A4InvoicePageData &page, double scale,
                            const QDateTime &printedAt)
{
    const InvoiceFonts fonts = loadInvoiceFonts();
    QImage image((kScreenPageSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintTaxInvoicePage(painter, document, page, kScreenPageSize, InvoicePageStyle::screen(fonts), printedAt);
    // Painting has to finish before the image is handed out, as the painter is still active on it
    // until then.
    painter.end();
    return image;
}

// Builds the whole file in memory with one painter that stays active across the pages. The caller
// gets either the complete bytes or an exception, never a partly written result.
QByteArray writeTaxInvoicePdf(const TaxInvoiceDocument &document, const QList<A4InvoicePageData> &pages,
                              const QDateTime &printedAt)
{
    const InvoiceFonts fonts = loadInvoiceFonts();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and its painter live in this inner block, so both are gone before the buffer
        // they write to is closed. The painter is declared after the writer and is therefore
        // destroyed first.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        // No margins on the writer: the painter applies those of the page style itself, and a
        // second set would shift the layout.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(72); // one unit is one point
        writer.setTitle(QStringLiteral("ใบกำกับภาษี ") + document.invoiceNo());
        writer.setCreator(QStringLiteral("POS Plattera"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("PDF writer could not start");
        const InvoicePageStyle style = InvoicePageStyle::print(fonts);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // The writer starts on its first page, so a new one is asked for only from the second
            // on; otherwise the file would open with a blank page.
            if (i > 0 && !writer.newPage())
                throw std::runtime_error("PDF writer could not add a page");
            paintTaxInvoicePage(painter, document, pages[i], kPdfPageSize, style, printedAt);
        }
        // Ending the painter completes the document in the buffer, so it has to come before the
        // bytes are checked and returned.
        painter.end();
    }
    buffer.close();
    if (bytes.isEmpty())
        throw std::runtime_error("PDF writer produced no bytes");
    return bytes;
}

} // namespace app
