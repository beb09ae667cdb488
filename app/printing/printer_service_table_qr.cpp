// Table-QR printouts: one small slip per ordering link, with the store, the table, the code and
// "scan to order", sent through the same settings, chain and transports as a receipt.
#include "app/printing/printer_service.h"

#include "app/core/scheduler.h"

#include <QDebug>
#include <QPainter>

#include <cmath>

namespace app {

namespace {

// Layout of one slip in unscaled units, which _buildQrImage multiplies by printScale as it draws.
// On the 58 mm slip with a one-line name and table, the first dashes lie at 42 + 24 = 66, the code
// runs from 78 to 278, the second dashes lie at 283 and the caption starts at 291 of 370.
struct QrSlip {
    int width, heightWithTable;
    double nameTop, nameSize, tableTop, tableSize, tableAdvance, qrSide, qrAdvance, captionSize;
};

const QrSlip kSlip58{372, 370, 16, 22, 42, 18, 24, 200, 205, 17};
const QrSlip kSlip80{558, 440, 16, 26, 48, 22, 28, 260, 265, 20};

} // namespace

QImage PrinterService::_buildQrImage(const QString &link, const QString &storeName, bool is80mm,
                                     const QString &tableLabel)
{
    const QrSlip &slip = is80mm ? kSlip80 : kSlip58;
    const bool hasTable = !tableLabel.trimmed().isEmpty();
    const double k = printScale;
    // The text and dash helpers take this scaled width with an unscaled y, while _drawQrCode gets
    // scaled values throughout; mixing the two up moves or resizes what is drawn.
    const double width = slip.width * k;

    ensurePrintFonts();
    const QString name = storeName.trimmed().isEmpty() ? QStringLiteral("POS Plattera") : storeName.trimmed();
    const QString table = QStringLiteral("Table: ") + tableLabel;
    // A name or a table that wraps pushes down what follows by its further lines.
    const double nameExtra = _wrappedExtra(name, true, width, k, slip.nameSize);
    const double tableExtra = hasTable ? _wrappedExtra(table, true, width, k, slip.tableSize) : 0;
    // Without a table the slip is 30 units shorter: 340 for a 58 mm slip whose name fits on one
    // line.
    const int height = int(std::ceil(slip.heightWithTable - (hasTable ? 0 : 30) + nameExtra + tableExtra));
    QImage canvas(int(width), int(height * k), QImage::Format_Grayscale8);
    if (canvas.isNull())
        throw std::runtime_error("Cannot allocate the QR picture");
    canvas.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the canvas before the
        // picture is converted below.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        _paintText(painter, name, true, slip.nameTop, width, k, slip.nameSize, Qt::AlignHCenter);
        double y = slip.tableTop + nameExtra;
        if (hasTable) {
            _paintText(painter, table, true, y, width, k, slip.tableSize, Qt::AlignHCenter);
            y += slip.tableAdvance + tableExtra;
        }
        _drawSeparatorDashes(painter, y, width, k);
        y += 12;
        _drawQrCode(painter, link, (width - slip.qrSide * k) / 2, y * k, slip.qrSide * k, true);
        y += slip.qrAdvance;
        _drawSeparatorDashes(painter, y, width, k);
        _paintText(painter, QStringLiteral("----- สแกนสั่งอาหาร -----"), true, y + 8, width, k, slip.captionSize,
                   Qt::AlignHCenter);
    }
    return _pictureToThermalImage(canvas, slip.width, height);
}

QByteArray PrinterService::_generateTableQrReceipt(const QString &storeName, int feedLines, bool is80mm,
                                                   const QString &link, const QString &tableLabel)
{
    QByteArray job;
    bool centred = false;
    _appendBitImage(job, _buildQrImage(link, storeName, is80mm, tableLabel), centred);
    job.append(QByteArray(qMax(0, feedLines), '\n'));
    job.append("\x1D\x56\x30", 3); // GS V 48: full cut
    return job;
}

// Loads the settings, builds the job and sends it. No configured printer and a failed build both
// end in false, before anything is sent. The parameters are taken by value because the coroutine
// still needs them after it has been suspended.
QCoro::Task<bool> PrinterService::printTableQr(QString brandId, QString storeName, QString link, QString tableLabel)
{
    const PrinterSettings settings = co_await _loadPrinterSettings(brandId);
    if (!settings.hasAnyPrinter()) {
        qDebug().noquote() << "[Printer] No printer configured";
        co_return false;
    }
    QByteArray job;
    try {
        job = _generateTableQrReceipt(storeName, settings.feedLines, settings.paperSize == QLatin1String("80mm"), link,
                                      tableLabel);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] Build QR failed: " + QString::fromUtf8(error.what());
        co_return false;
    }
    co_return co_await _sendBytes(settings, job, QStringLiteral("QR"));
}

QCoro::Task<bool> PrinterService::printTableQrList(QString brandId, QString storeName, QStringList links,
                                                   QStringList tokens, QString tableLabel)
{
    bool all = true;
    // The tokens set the number of slips; an empty list gives true. A slip that fails turns the
    // result to false, but the later ones are still tried.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString link = i < links.size() ? links[i] : QString();
        if (!co_await printTableQr(brandId, storeName, link, tableLabel))
            all = false;
        // A single slip has no pause; with three tokens there are three, the last one after the
        // last slip.
        if (tokens.size() > 1)
            co_await Scheduler::current().sleep(kTableQrPauseMs);
    }
    co_return all;
}

} // namespace app
