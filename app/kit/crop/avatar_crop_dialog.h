#pragma once

#include "app/kit/crop/crop_dialog.h"

namespace app {

// The profile picture's square crop: a fixed 300 × 300 frame with a circular guide, captured at 3 device
// pixels per logical pixel; the whole square (corners too) is the result, as PNG, never recompressed.
class AvatarCropDialog : public CropDialog {
    Q_OBJECT
public:
    static constexpr double kCaptureRatio = 3.0;
    static constexpr double kPanMargin = 150;
    static inline const QString kTitle = QStringLiteral("ปรับแต่งรูปโปรไฟล์");
    static inline const QString kSubtitle = QStringLiteral("จัดตำแหน่งใบหน้าให้อยู่ในกรอบ 1:1");

    explicit AvatarCropDialog(const QByteArray &imageBytes, QWidget *parent = nullptr);

    static CropDialogConfig config();
};

// The PNG of the cropped square, or none when the dialog was closed without "ใช้รูปนี้".
QCoro::Task<std::optional<QByteArray>> showAvatarCropDialog(QWidget *context, QByteArray imageBytes);

} // namespace app
