// One print job: every copy drawn and written as ESC/POS bit images in 24-dot column mode, centred,
// with one full cut at the end. Every transport gets the same bytes.
#include "app/printing/printer_service.h"

#include "app/core/preferences_store.h"
#include "app/core/json_text.h"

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
        PreferencesStore::instance().getString(QStringLiteral("printer_paper_size_") + brandId).value_or(QString());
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
    QByteArray job;
    bool centred = false;
    for (int copy = 1; copy <= copies; ++copy) {
        const QImage picture =
            _buildOrderImage(map, brandId, copies, copies >= 2 ? std::optional<int>(copy) : std::nullopt, feedLines,
                             is80mm, isKitchenTicket, isReprint);
        _appendBitImage(job, picture, centred);
        if (copy < copies)
            append(job, {10, 10, 10});
    }
    append(job, {29, 86, 0}); // GS V 0: full cut
    co_return job;
}

} // namespace app
