#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

namespace app {

// A cropped picture ready for a multipart upload.
struct ProcessedImage {
    QByteArray bytes;
    QString fileName;
    QByteArray contentType = QByteArrayLiteral("image/jpeg");
};

// The crop, resize and JPEG step before every catalogue and storefront picture upload. Static only.
class ImageCropperHelper {
public:
    static constexpr double kWideFrom = 1.8;   // aspect ratios from here get the wide frame
    static constexpr int kSquareTarget = 900;  // largest side kept, square crops
    static constexpr int kWideTarget = 1400;   // width kept, wide crops
    static constexpr int kJpegQuality = 85;

    // Lets the user crop the picture at `filePath` to `aspectRatio` (width / height) and gives it as JPEG;
    // none when cancelled, when the crop gave nothing or when `context` is gone. An empty subtitle takes
    // the default for the aspect.
    static QCoro::Task<std::optional<ProcessedImage>> cropAndProcessImage(QWidget *context, QString filePath,
                                                                          QString title, double aspectRatio,
                                                                          QString subtitle = QString());

    // The rules of the step.
    static bool isWide(double aspectRatio) { return aspectRatio >= kWideFrom; } // false for NaN
    static QSizeF frameSize(double aspectRatio);
    static QString defaultSubtitle(double aspectRatio);
    static int compressTarget(double aspectRatio) { return isWide(aspectRatio) ? kWideTarget : kSquareTarget; }
    // "IMG_01.PNG" → "IMG_01.jpg": the last extension goes, ".jpg" comes.
    static QString jpegFileName(const QString &pickedName);
    // Decodes, shrinks when larger than the target (square crops to exactly 900 × 900, wide ones to 1400
    // wide) and encodes JPEG at quality 85; the input unchanged when any of that fails. Never throws.
    static QByteArray _compressImage(const QByteArray &bytes, double aspectRatio);
};

} // namespace app
