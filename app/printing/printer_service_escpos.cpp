// One print job: every copy drawn and written as ESC/POS bit images in 24-dot column mode, centred,
// with one full cut at the end. Every transport gets the same bytes.
#include "app/printing/printer_service.h"

#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"
#include "app/core/json_text.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace app {

namespace {

void append(QByteArray &out, std::initializer_list<int> bytes)
{
    for (const int byte : bytes)
        out.append(char(byte));
}

bool isBlack(QRgb pixel)
{
    return qAlpha(pixel) >= 128 && qGray(pixel) < 128;
}

} // namespace

QImage PrinterService::_buildOrderImage(const Json &map, const QString &brandId, int copyCount,
                                        std::optional<int> copyNumber, int feedLines, bool is80mm, bool isKitchenTicket,
                                        bool isReprint)
{
    return _renderLines(
        _buildOrderLines(map, brandId, copyCount, copyNumber, feedLines, is80mm, isKitchenTicket, isReprint), is80mm);
}

QString PrinterService::_jobPaperSize(const Json &map, const QString &brandId,
                                      const std::optional<QString> &paperSizeOverride, const QString &settingsPaperSize)
{
    if (paperSizeOverride && !paperSizeOverride->isEmpty())
        return *paperSizeOverride;
    if (const QString fromMap = jsonText(map, "paper_size"); !fromMap.isEmpty())
        return fromMap;
    if (!settingsPaperSize.trimmed().isEmpty())
        return settingsPaperSize.trimmed();
    const QString stored =
        PreferencesStore::instance().getString(PrinterKeys::paperSize(brandId)).value_or(QString());
    return stored.isEmpty() ? QStringLiteral("58mm") : stored;
}

void PrinterService::_appendBitImage(QByteArray &out, const QImage &picture, bool &centred)
{
    if (!centred) {
        append(out, {27, 97, 49}); // ESC a 1
        centred = true;
    }
    append(out, {28, 46});     // FS . : no double-byte characters
    append(out, {27, 51, 16}); // ESC 3 16: line spacing
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width(), height = image.height();
    for (int top = 0; top < height; top += 24) {
        append(out, {27, 42, 33, width & 0xFF, (width >> 8) & 0xFF}); // ESC * 33 nL nH
        for (int x = 0; x < width; ++x)
            for (int part = 0; part < 3; ++part) {
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int y = top + part * 8 + bit;
                    // Rows below the picture pad the last band with white.
                    if (y < height && isBlack(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]))
                        byte |= 0x80 >> bit;
                }
                out.append(char(byte));
            }
        out.append('\n');
    }
    append(out, {27, 50}); // ESC 2: default line spacing
}

QCoro::Task<QByteArray> PrinterService::generateOrderReceipt(Json map, QString brandId, int copies, int feedLines,
                                                             bool isKitchenTicket, bool isReprint,
                                                             std::optional<QString> paperSizeOverride,
                                                             QString settingsPaperSize)
{
    const bool is80mm = _jobPaperSize(map, brandId, paperSizeOverride, settingsPaperSize) == QLatin1String("80mm");
    // A job always carries at least one copy: a job of only a cut would be reported as printed.
    copies = qMax(1, copies);
    // The lines read the store's settings, so they are made here; drawing them is the slow part and runs
    // on a worker, so a long receipt never holds the screen.
    ensurePrintFonts();
    _checkReceiptData(map);
    QList<QList<TicketLine>> pages;
    for (int copy = 1; copy <= copies; ++copy) {
        QList<TicketLine> lines = _buildOrderLines(map, brandId, copies,
                                                    copies >= 2 ? std::optional<int>(copy) : std::nullopt, feedLines,
                                                    is80mm, isKitchenTicket, isReprint);
        _checkPrintLimits(lines, is80mm);
        pages << std::move(lines);
    }
    // The closure and the future are locals: GCC 12 mishandles temporaries inside a co_await expression.
    const auto draw = [pages, is80mm] { return _jobBytes(pages, is80mm); };
    QFuture<QByteArray> drawing = QtConcurrent::run(draw);
    const QByteArray job = co_await drawing;
    co_return job;
}

QByteArray PrinterService::_jobBytes(const QList<QList<TicketLine>> &copies, bool is80mm)
{
    QByteArray job;
    bool centred = false;
    for (qsizetype copy = 0; copy < copies.size(); ++copy) {
        _appendBitImage(job, _renderLines(copies[copy], is80mm), centred);
        if (copy + 1 < copies.size())
            append(job, {10, 10, 10});
    }
    append(job, {29, 86, 0}); // GS V 0: full cut
    return job;
}

void PrinterService::_checkPrintLimits(const QList<TicketLine> &lines, bool is80mm)
{
    if (_pageHeight(lines, paperWidthDots(is80mm), printScale) > kMaxPictureDots)
        throw PrintLimitError("ใบเสร็จนี้ยาวเกินกว่าที่เครื่องพิมพ์จะพิมพ์ได้");
    for (const TicketLine &line : lines)
        for (const std::optional<QString> *text : {&line.centerText, &line.leftText, &line.rightText, &line.qrData})
            if (*text && (*text)->size() > kMaxPrintedTextChars)
                throw PrintLimitError("ข้อความในใบเสร็จยาวเกินกว่าที่เครื่องพิมพ์จะพิมพ์ได้");
}

} // namespace app
