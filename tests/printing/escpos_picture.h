#pragma once

// Reads the picture back out of an ESC/POS job (ESC * 33 bands of 24 dots), and decodes QR codes in a
// picture with zbarimg, so a test checks what the printer would put on paper.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace printing_test {

inline QImage pictureOfJob(const QByteArray &job)
{
    QList<QByteArray> bands;
    int width = 0;
    for (qsizetype i = 0; i + 5 <= job.size(); ++i) {
        if (job[i] != 27 || job[i + 1] != 42 || job[i + 2] != 33)
            continue;
        width = quint8(job[i + 3]) | (quint8(job[i + 4]) << 8);
        bands << job.mid(i + 5, width * 3);
        i += 4 + width * 3;
    }
    QImage picture(width, int(bands.size()) * 24, QImage::Format_Grayscale8);
    picture.fill(255);
    for (qsizetype band = 0; band < bands.size(); ++band)
        for (int x = 0; x < width; ++x)
            for (int bit = 0; bit < 24; ++bit)
                if (quint8(bands[band][x * 3 + bit / 8]) & (0x80 >> (bit % 8)))
                    picture.scanLine(int(band) * 24 + bit)[x] = 0;
    return picture;
}

// The texts of the QR codes zbarimg finds; empty when it is not installed.
inline QStringList decodeQr(const QImage &picture)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    QTemporaryDir dir;
    if (zbar.isEmpty() || !dir.isValid())
        return {};
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // A white border and a larger scale help the decoder; the dots are unchanged.
    QImage framed(grey.width() + 80, grey.height() + 80, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < grey.height(); ++y)
        memcpy(framed.scanLine(y + 40) + 40, grey.constScanLine(y), size_t(grey.width()));
    framed.scaled(framed.size() * 2).save(file);
    QProcess process;
    process.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace printing_test
