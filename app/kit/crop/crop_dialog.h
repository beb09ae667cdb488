#pragma once

#include "app/kit/crop/crop_area.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPushButton;
class QSlider;

namespace app {


// How one crop dialog differs from the other.
struct CropDialogConfig {
    QString title;
    QString subtitle;
    QSizeF frame{300, 300};
    double panMargin = 160;
    CropArea::Guide guide = CropArea::Guide::roundedFrame;
    double captureRatio = 2.5;
};

// The picture crop dialog's body: header, framed crop area, turn and reset tools, zoom slider, "ยกเลิก"
// and "ใช้รูปนี้". It closes its modal with the PNG of the frame (base64 text) or with nothing.
class CropDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr double kBorder = 1.5;
    static inline const QString kCaptureFailed = QStringLiteral("เกิดข้อผิดพลาดในการตัดรูป: ");

    CropDialog(const QByteArray &imageBytes, const CropDialogConfig &config, QWidget *parent = nullptr);

    CropArea *area() const { return _area; }
    double zoom() const { return _zoom; }
    int quarterTurns() const { return _area->quarterTurns(); }
    bool isSaving() const { return _saving; }

    void _rotateLeft();
    void _rotateRight();
    void _reset();
    void _onSliderChanged(double value);
    QCoro::Task<> _cropAndSave();

    // Opens the dialog (a tap beside it does not close it) and gives the PNG bytes, or none.
    static QCoro::Task<std::optional<QByteArray>> show(QWidget *context, QByteArray imageBytes, CropDialogConfig config);

private:
    QWidget *buildHeader();
    QWidget *buildFrame();
    QWidget *buildTools();
    QWidget *buildZoom();
    QWidget *buildButtons();
    QWidget *_buildToolButton(char16_t icon, const QString &label, void (CropDialog::*action)());
    void refresh();

    CropDialogConfig _config;
    CropArea *_area;
    QSlider *_slider = nullptr;
    QPushButton *_use = nullptr;
    QWidget *_ring = nullptr;
    double _zoom = 1.0;
    bool _saving = false;
};

} // namespace app
