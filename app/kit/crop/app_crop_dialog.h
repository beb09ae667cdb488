#pragma once

#include "app/kit/crop/crop_dialog.h"

namespace app {

// The picture crop dialog of the catalogue and storefront pictures: a 300 × 300 frame, or 360 wide for
// an aspect of at least 1.8, a rectangular guide, captured at 2.5 device pixels per logical pixel.
class AppCropDialog : public CropDialog {
    Q_OBJECT
public:
    static constexpr double kCaptureRatio = 2.5;
    static constexpr double kPanMargin = 160;

    AppCropDialog(const QByteArray &imageBytes, double aspectRatio, const QString &title, const QString &subtitle,
                  QWidget *parent = nullptr);

    static CropDialogConfig config(double aspectRatio, const QString &title, const QString &subtitle);
};

// The PNG of the cropped frame, or none when the dialog was closed without "ใช้รูปนี้".
QCoro::Task<std::optional<QByteArray>> showAppCropDialog(QWidget *context, QByteArray imageBytes, QString title,
                                                         QString subtitle, double aspectRatio);

} // namespace app
