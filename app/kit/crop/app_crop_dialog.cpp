/*
 * Supplies the settings that make the general crop dialog fit a picture of a given aspect ratio,
 * and leaves all behaviour to CropDialog. Both the constructor and showAppCropDialog take their
 * settings from config, so a change there reaches both. The latter opens a plain CropDialog, so
 * the object name set here is found only on dialogs constructed directly.
 */
#include "app/kit/crop/app_crop_dialog.h"

#include "app/kit/crop/image_cropper_helper.h"

namespace app {

// Static, because the constructor needs the result for its base class, before the object exists.
CropDialogConfig AppCropDialog::config(double aspectRatio, const QString &title, const QString &subtitle)
{
    CropDialogConfig config;
    config.title = title;
    config.subtitle = subtitle;
    config.frame = ImageCropperHelper::frameSize(aspectRatio);
    config.panMargin = kPanMargin;
    config.guide = CropArea::Guide::roundedFrame;
    config.captureRatio = kCaptureRatio;
    return config;
}

AppCropDialog::AppCropDialog(const QByteArray &imageBytes, double aspectRatio, const QString &title,
                             const QString &subtitle, QWidget *parent)
    : CropDialog(imageBytes, config(aspectRatio, title, subtitle), parent)
{
    setObjectName(QStringLiteral("AppCropDialog"));
}

QCoro::Task<std::optional<QByteArray>> showAppCropDialog(QWidget *context, QByteArray imageBytes, QString title,
                                                         QString subtitle, double aspectRatio)
{
    CropDialogConfig config = AppCropDialog::config(aspectRatio, title, subtitle);
    co_return co_await CropDialog::show(context, std::move(imageBytes), std::move(config));
}

} // namespace app
