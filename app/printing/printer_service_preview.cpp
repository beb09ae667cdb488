// The on-screen preview of a document: the printed line list at the user's font scale, drawn at 2 pixels
// per dot in grey, with the tear line drawn at the bottom instead of printed.
#include "app/printing/printer_service.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"
#include "app/core/table_label.h"
#include "app/data/database_helper.h"

#include <QBuffer>
#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using Line = PrinterService::TicketLine;

constexpr double kPreviewScale = 2;
const QString kTearText = QStringLiteral("- - - - - ✂ รอยฉีกกระดาษ - - - - -");
// Compared as a whole string with a centred line's text, so a single changed character would leave
// that line in the preview.
const QString kPayByQr = QStringLiteral("กรุณาชำระตามยอดใน QR");

// Gives no value for empty text, for fractions such as "12.5" and for numbers too large for an
// int. The callers below rely on that to move on to their next source.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A whole number given as a JSON number; anything else is a broken preview request.
int strictWhole(const Json &value, const char *name)
{
    // Text such as "2" is refused too, and the throw ends the preview with a null image.
    if (!value.is_number_integer())
        throw std::runtime_error(std::string(name) + " is not a whole number");
    // Clamped while still 64 bits wide, so a huge number cannot wrap when it is narrowed to int.
    return int(std::clamp<qint64>(value.get<qint64>(), -1000000, 1000000));
}

double roundHalfAway(double value)
{
    return std::round(value); // std::round already takes halves away from zero
}

// Text sizes grow with the font scale; each line keeps its size + 8 height, items their scaled indent.
void scaleLines(QList<Line> &lines, double scale)
{
    for (Line &line : lines) {
        // Lines with neither centre nor left text keep the size they were built with.
        if (!line.centerText && !line.leftText)
            continue;
        // Must be read before fontSize changes. At scale 1.5, size 14 with height 22 becomes 21
        // with height 29; a height that is not size + 8 stays as it was.
        const bool standardHeight = line.height == line.fontSize + 8;
        line.fontSize = roundHalfAway(line.fontSize * scale);
        if (standardHeight)
            line.height = line.fontSize + 8;
        line.indent = roundHalfAway(line.indent * scale);
    }
}

} // namespace

// Each setting is taken from the first source that has it: the override, the document itself, the
// brand's database row, then the stored preference. A failure inside the try is logged and comes
// back as a null image, so callers test isNull() instead of catching.
QCoro::Task<QImage> PrinterService::buildReceiptPreviewImage(Json map, QString brandId,
                                                             std::optional<QString> paperSizeOverride,
                                                             std::optional<int> feedLinesOverride,
                                                             std::optional<int> fontScaleOverride)
{
    try {
        Json row; // no co_await inside a conditional expression: GCC 12 builds its result wrongly
        if (!brandId.isEmpty())
            row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
        PreferencesStore &prefs = PreferencesStore::instance();

        // An empty override counts as not given and falls through to the next source.
        QString paper = paperSizeOverride.value_or(QString());
        if (paper.isEmpty())
            paper = jsonText(map, "paper_size");
        if (paper.isEmpty())
            paper = jsonText(row, "paper_size").trimmed();
        if (paper.isEmpty())
            paper = prefs.getString(PrinterKeys::paperSize(brandId)).value_or(QString());
        // Only the exact text "80mm" selects the wide paper; an empty or unknown value does not.
        const bool is80mm = paper == QLatin1String("80mm");

        std::optional<int> percent = fontScaleOverride;
        if (!percent)
            percent = wholeNumber(jsonText(map, "font_scale"));
        if (!percent)
            percent = wholeNumber(jsonText(row, "font_scale"));
        if (!percent)
            if (const auto stored = prefs.getInt(PrinterKeys::fontScale(brandId)))
                percent = int(std::clamp<qint64>(*stored, 0, 1000));
        // Without a setting the scale is 1.0. Values outside 70 to 150 are pulled in, so 200 gives
        // 1.5 and 0 gives 0.7.
        const double scale = std::clamp(percent.value_or(100), 70, 150) / 100.0;

        std::optional<int> feed = feedLinesOverride;
        if (!feed)
            feed = wholeNumber(jsonText(map, "feed_lines"));
        if (!feed)
            feed = wholeNumber(jsonText(row, "feed_lines"));
        if (!feed)
            if (const auto stored = prefs.getInt(PrinterKeys::feedLines(brandId)))
                feed = int(std::clamp<qint64>(*stored, 0, 1000));
        // Two lines when nothing is set, the same default that printing uses. Zero also leaves out
        // the tear line below.
        const int feedLines = std::max(0, feed.value_or(2));

        const bool kitchen = _isKitchenTicket(map);
        // Only a JSON true counts; the text "true" or the number 1 does not mark a reprint.
        const bool reprint = jsonMember(map, "is_reprint") == Json(true) || jsonMember(map, "isReprint") == Json(true);
        std::optional<int> copyIndex;
        int copyCount = 1;
        // copy_count is looked at only when copy_index is present, and a null counts as absent.
        if (!jsonMember(map, "copy_index").is_null()) {
            copyIndex = strictWhole(map.at("copy_index"), "copy_index");
            if (!jsonMember(map, "copy_count").is_null())
                copyCount = strictWhole(map.at("copy_count"), "copy_count");
        }

        // The printed list without its feed; the preview draws the tear line itself.
        QList<Line> lines = _buildOrderLines(map, brandId, copyIndex ? std::max(copyCount, 2) : 1, copyIndex, 0,
                                             is80mm, kitchen, reprint);
        // The builder was told at least two copies, so a smaller real count needs its first line
        // rewritten: index 1 with count 1 reads "Copy 1 of 1".
        if (copyIndex && copyCount < 2 && !lines.isEmpty())
            lines.first() = Line::center(QStringLiteral("--- Copy %1 of %2 ---").arg(*copyIndex).arg(copyCount), 14);
        if (_isPaymentRequest(map))
            lines.removeIf([](const Line &line) { return line.centerText && *line.centerText == kPayByQr; });
        if (kitchen) {
            // The preview shows the logo and who served and where, which the kitchen's print leaves out.
            const QString table = _tableText(map);
            const QString bill = _billNumber(map);
            QList<Line> extra;
            // Bill and table share one row when both are known; a lone one takes the left side, so
            // no half-empty label is drawn.
            if (!bill.isEmpty() && !table.isEmpty())
                extra << Line::row(QStringLiteral("บิล: #") + bill, QStringLiteral("โต๊ะ: ") + tableNumberText(table), 12);
            else if (!bill.isEmpty())
                extra << Line::row(QStringLiteral("บิล: #") + bill, std::nullopt, 12);
            else if (!table.isEmpty())
                extra << Line::row(QStringLiteral("โต๊ะ: ") + tableNumberText(table), std::nullopt, 12);
            extra << Line::row(_receiptDate(map), QStringLiteral("แคชเชียร์: ") + _cashierName(map), 11);
            // Stays 0 when the kitchen heading is not found, which puts the extra rows at the very
            // top.
            qsizetype at = 0;
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].centerText && *lines[i].centerText == QStringLiteral("*** ใบห้องครัว ***")) {
                    at = i + 1;
                    break;
                }
            // Adding i keeps the rows in order; inserting each at the same index would reverse
            // them.
            for (qsizetype i = 0; i < extra.size(); ++i)
                lines.insert(at + i, extra[i]);
            const QImage logo = _loadReceiptLogo(brandId, map, false);
            // Inserted after the extra rows, so their index did not have to allow for it. With a
            // copy line on top, the logo goes beneath it.
            if (!logo.isNull())
                lines.insert(copyIndex ? 1 : 0, Line::picture(logo, 70, 6));
        }
        // Runs after the insertions so that the added kitchen rows grow with the rest.
        scaleLines(lines, scale);
        const double feedHeight = _feedBlankHeight(feedLines);
        // This blank is part of the measured page height and makes the room in which the tear line
        // is drawn.
        if (feedLines > 0 && feedHeight > 0)
            lines << Line::blank(feedHeight);

        _checkPrintLimits(lines, is80mm);
        const int widthDots = paperWidthDots(is80mm);
        const double heightDots = _pageHeight(lines, widthDots, kPreviewScale);
        QImage picture(int(widthDots * kPreviewScale), int(heightDots * kPreviewScale), QImage::Format_ARGB32);
        // QImage is null when its size is invalid or its memory cannot be had, and nothing could
        // be painted on it.
        if (picture.isNull())
            throw std::runtime_error("the preview is too large to draw");
        // A new QImage holds uninitialised pixels, so the background has to be filled before
        // drawing.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        // Drawn without the print's tear mark: the preview has its own at the bottom.
        QList<Line> drawn = lines;
        if (feedLines > 0)
            drawn.removeLast();
        _drawLines(painter, drawn, widthDots, heightDots, kPreviewScale);
        if (feedLines > 0) {
            // The vertical position is given in dots, but the width is already in pixels.
            _paintText(painter, kTearText, true, heightDots - 34, widthDots * kPreviewScale, kPreviewScale, 11,
                       Qt::AlignHCenter);
            _drawSeparatorDashes(painter, heightDots - 20, widthDots * kPreviewScale, kPreviewScale);
            // Dashes 4 dots wide start every 16 dots along the bottom edge. With widthDots at 384
            // they run from x = 8 to x = 344, 22 in all.
            for (double x = 8; x < widthDots - 24; x += 16)
                painter.fillRect(QRectF(x * kPreviewScale, (heightDots - 0.75) * kPreviewScale, 4 * kPreviewScale,
                                        0.75 * kPreviewScale),
                                 Qt::black);
        }
        // The painter is still in scope at the return, so painting is ended before the picture is
        // handed over.
        painter.end();
        co_return picture;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] buildReceiptPreviewImage failed:" << error.what();
        co_return QImage();
    }
}

// Feed and font scale are passed as overrides, so they beat the document and the store's settings;
// an empty paperSize still falls through to those. An empty array means failure.
QCoro::Task<QByteArray> PrinterService::buildReceiptPreviewPng(Json map, QString brandId, int feedLines, int fontScale,
                                                               QString paperSize)
{
    try {
        const std::optional<QString> paper = paperSize;
        const std::optional<int> feed = feedLines;
        const std::optional<int> font = fontScale;
        const QImage picture = co_await buildReceiptPreviewImage(map, brandId, paper, feed, font);
        // The image builder has already logged the reason.
        if (picture.isNull())
            co_return QByteArray();
        QByteArray png;
        // The buffer writes straight into png, which is declared first so that it outlives the
        // buffer.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            throw std::runtime_error("PNG encoding failed");
        co_return png;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] buildReceiptPreviewPng failed:" << error.what();
        co_return QByteArray();
    }
}

} // namespace app
