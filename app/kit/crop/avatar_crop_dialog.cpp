/*
 * Supplies the fixed settings for cropping a square profile picture and leaves all behaviour to
 * CropDialog. The constructor and showAvatarCropDialog share config, but the latter opens a plain
 * CropDialog, without the object name set here.
 */
#include "app/kit/crop/avatar_crop_dialog.h"

namespace app {

CropDialogConfig AvatarCropDialog::config()
{
    CropDialogConfig config;
    config.title = kTitle;
    config.subtitle = kSubtitle;
    config.frame = QSizeF(300, 300);
    config.panMargin = kPanMargin;
    config.guide = CropArea::Guide::circle;
    config.captureRatio = kCaptureRatio;
    return config;
}

AvatarCropDialog::AvatarCropDialog(const QByteArray &imageBytes, QWidget *parent)
    : CropDialog(imageBytes, config(), parent)
{
    setObjectName(QStringLiteral("AvatarCropDialog"));
}

QCoro::Task<std::optional<QByteArray>> showAvatarCropDialog(QWidget *context, QByteArray imageBytes)
{
    CropDialogConfig config = AvatarCropDialog::config();
    // The bytes are this coroutine's own copy, so the caller's may go while the dialog is open.
    co_return co_await CropDialog::show(context, std::move(imageBytes), std::move(config));
}

} // namespace app
