/*
 * Holds the size, text, name and encoding rules of the crop step. Frame, default subtitle and
 * target size all branch on isWide, so they agree for a given aspect ratio. _compressImage
 * decodes, shrinks, flattens transparency and encodes, in that order, and falls back to its input
 * bytes.
 */
#include "app/kit/crop/image_cropper_helper.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QPainter>

namespace app {

QSizeF ImageCropperHelper::frameSize(double aspectRatio)
{
    // Ratio 2 gives 360 × 180. Anything below 1.8 gets the square frame, so the division only sees
    // ratios of 1.8 or more.
    if (isWide(aspectRatio))
        return QSizeF(360, 360 / aspectRatio);
    return QSizeF(300, 300);
}

QString ImageCropperHelper::defaultSubtitle(double aspectRatio)
{
    return isWide(aspectRatio) ? QStringLiteral("จัดตำแหน่งภาพแบนเนอร์ (2:1)")
                               : QStringLiteral("จัดตำแหน่งภาพให้อยู่ในกรอบ (1:1)");
}

QString ImageCropperHelper::jpegFileName(const QString &pickedName)
{
    const qsizetype dot = pickedName.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "a.b.png" becomes "a.b.jpg", and a name with no dot just gains the
    // extension.
    return (dot >= 0 ? pickedName.left(dot) : pickedName) + QStringLiteral(".jpg");
}

QByteArray ImageCropperHelper::_compressImage(const QByteArray &bytes, double aspectRatio)
{
    QImage image;
    if (!image.loadFromData(bytes)) {
        qDebug() << "[ImageCropper] picture not decoded; the crop is used as it is";
        return bytes;
    }
    const int target = compressTarget(aspectRatio);
    // A picture with both sides within the target keeps its size. A wide 2800 × 1400 crop becomes
    // 1400 × 700; a square crop of 1200 × 1190 becomes exactly 900 × 900, the small stretch being
    // accepted.
    if (image.width() > target || image.height() > target) {
        image = isWide(aspectRatio)
                    ? image.scaledToWidth(target, Qt::SmoothTransformation)
                    : image.scaled(target, target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no transparency: what was clear becomes white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // Drawing has to be finished before `flat` is shared with `image`.
        painter.end();
        image = flat;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An empty result counts as a failure too, so a successful return value of save() alone is not
    // enough.
    if (!image.save(&buffer, "JPEG", kJpegQuality) || jpeg.isEmpty()) {
        qDebug() << "[ImageCropper] JPEG encoding failed; the crop is used as it is";
        return bytes;
    }
    return jpeg;
}

} // namespace app
