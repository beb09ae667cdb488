#pragma once

#include "app/kit/crop/crop_transform.h"

#include <QImage>
#include <QWidget>

namespace app {

// The pan-and-zoom view of a crop dialog: the picture fitted whole into the area, turned by quarter
// turns and placed by the transform, with a guide painted over it that is never captured.
class CropArea : public QWidget {
    Q_OBJECT
public:
    enum class Guide { roundedFrame, circle };

    CropArea(const QImage &picture, Guide guide, double panMargin, QWidget *parent = nullptr);

    const CropTransform &transform() const { return _transform; }
    int quarterTurns() const { return _quarterTurns; }
    bool hasPicture() const { return !_picture.isNull(); }

    void setQuarterTurns(int turns);
    void setSliderZoom(double value);
    void zoomAt(const QPointF &focal, double factor);
    void panBy(const QPointF &delta);
    void reset();

    // The area's content (the picture as placed, no guide, no background) as PNG at `pixelRatio` device
    // pixels per logical pixel. Throws with the user's text when it cannot be made.
    QByteArray capture(double pixelRatio) const;

signals:
    // After every gesture step: the slider follows.
    void zoomChanged(double sliderZoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void paintContent(QPainter &painter, const QSizeF &area) const;
    void paintGuide(QPainter &painter) const;
    void settle();

    QImage _picture;
    Guide _guide;
    double _panMargin;
    CropTransform _transform;
    int _quarterTurns = 0;
    QPointF _dragFrom;
};

} // namespace app
