// The part of ImageCropperHelper that asks the user: read, crop in the dialog, compress.
#include "app/kit/crop/image_cropper_helper.h"

#include "app/kit/crop/app_crop_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace app {

// Reads the whole file, waits for the user's crop, then compresses it and derives the upload name
// from the picked file's name. The same aspect ratio drives the dialog, the default subtitle and
// the compression.
QCoro::Task<std::optional<ProcessedImage>> ImageCropperHelper::cropAndProcessImage(QWidget *context, QString filePath,
                                                                                  QString title, double aspectRatio,
                                                                                  QString subtitle)
{
    // The widget can be destroyed while the coroutine is suspended in the dialog. The QPointer
    // turns null then, which the raw `context` pointer cannot show, so it is tested again after
    // the wait.
    QPointer<QWidget> screen(context);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!screen)
        co_return std::nullopt;
    if (subtitle.isEmpty())
        subtitle = defaultSubtitle(aspectRatio);
    const std::optional<QByteArray> cropped = co_await showAppCropDialog(context, bytes, title, subtitle, aspectRatio);
    if (!cropped || cropped->isEmpty() || !screen)
        co_return std::nullopt;
    ProcessedImage image;
    image.bytes = _compressImage(*cropped, aspectRatio);
    // Folders are dropped first: "/tmp/cat.png" gives "cat.jpg".
    image.fileName = jpegFileName(QFileInfo(filePath).fileName());
    co_return image;
}

} // namespace app
