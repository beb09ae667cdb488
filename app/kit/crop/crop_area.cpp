/*
 * Shows a picture that can be moved, zoomed and turned under a crop guide, and renders the same
 * view to PNG. Mouse and wheel input go through panBy and zoomAt into the transform, and settle
 * then limits, repaints and reports the zoom. Screen and capture share paintContent, which is what
 * makes the result match the view; the guide is added only in paintEvent.
 */
#include "app/kit/crop/crop_area.h"

#include "app/kit/theme/app_colors.h"
#include "app/kit/touch_scrolling.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>
#include <stdexcept>

namespace app {

CropArea::CropArea(const QImage &picture, Guide guide, double panMargin, QWidget *parent)
    : QWidget(parent), _picture(picture), _guide(guide), _panMargin(panMargin)
{
    setObjectName(QStringLiteral("CropArea"));
    setCursor(Qt::OpenHandCursor);
    // A drag pans the picture.
    TouchScrolling::setDragOff(this, true);
}

void CropArea::setQuarterTurns(int turns)
{
    // Brought into 0..3 for negative values too: -1 becomes 3, 5 becomes 1.
    _quarterTurns = ((turns % 4) + 4) % 4;
    update();
}

void CropArea::setSliderZoom(double value)
{
    // No zoomChanged here: the value comes from the slider, which would otherwise be told its own
    // position.
    _transform.setSliderZoom(value);
    update();
}

void CropArea::zoomAt(const QPointF &focal, double factor)
{
    _transform.zoomAt(focal, factor);
    settle();
}

void CropArea::panBy(const QPointF &delta)
{
    _transform.panBy(delta);
    settle();
}

void CropArea::reset()
{
    _transform.reset();
    _quarterTurns = 0;
    update();
}

void CropArea::settle()
{
    // The limit comes before the repaint and the signal, so both see the final placement.
    _transform.keepWithin(size(), _panMargin);
    update();
    emit zoomChanged(_transform.sliderZoom());
}

void CropArea::paintContent(QPainter &painter, const QSizeF &area) const
{
    if (_picture.isNull())
        return;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Combined with the painter's present transform, not put in its place; otherwise capture would
    // lose its pixel ratio.
    painter.setTransform(_transform.matrix(), true);
    // The picture turned, then fitted whole and centred.
    const bool sideways = _quarterTurns % 2 == 1;
    // A 400 × 200 picture turned once in a 300 × 300 area counts as 200 × 400 and fits as 150 ×
    // 300. It is drawn as 300 × 150, since the rotated painter swaps the sides back.
    const QSizeF turned = sideways ? QSizeF(_picture.height(), _picture.width()) : QSizeF(_picture.size());
    const QSizeF fitted = turned.scaled(area, Qt::KeepAspectRatio);
    painter.translate(area.width() / 2, area.height() / 2);
    painter.rotate(90.0 * _quarterTurns);
    const QSizeF drawn = sideways ? fitted.transposed() : fitted;
    painter.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), _picture);
    painter.restore();
}

void CropArea::paintGuide(QPainter &painter) const
{
    const QRectF area(rect());
    QPainterPath whole;
    whole.addRect(area);
    QPainterPath hole;
    QRectF grid;
    double maskAlpha = 0.45;
    double lineAlpha = 0.85;
    double gridAlpha = 0.30;
    if (_guide == Guide::circle) {
        // Taken from the width alone, so the circle suits a square area: 300 px wide gives a
        // radius of 140.
        const double radius = area.width() / 2 - 10;
        const QPointF centre = area.center();
        hole.addEllipse(centre, radius, radius);
        grid = QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        maskAlpha = 0.55;
        lineAlpha = 0.90;
        gridAlpha = 0.25;
    } else {
        grid = area.adjusted(8, 8, -8, -8);
        hole.addRoundedRect(grid, 12, 12);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the part outside the guide is darkened.
    painter.fillPath(whole.subtracted(hole), theme::AppColors::black(int(255 * maskAlpha)));
    painter.setPen(QPen(theme::AppColors::white(int(255 * lineAlpha)), 2));
    painter.drawPath(hole);
    painter.save();
    // The grid lines span the guide's bounding box, so they are clipped to end at the circle or
    // the rounded corners.
    painter.setClipPath(hole);
    painter.setPen(QPen(theme::AppColors::white(int(255 * gridAlpha)), 1));
    for (int i = 1; i <= 2; ++i) {
        const double x = grid.left() + grid.width() * i / 3;
        const double y = grid.top() + grid.height() * i / 3;
        painter.drawLine(QPointF(x, grid.top()), QPointF(x, grid.bottom()));
        painter.drawLine(QPointF(grid.left(), y), QPointF(grid.right(), y));
    }
    painter.restore();
}

void CropArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    paintContent(painter, size());
    paintGuide(painter);
}

QByteArray CropArea::capture(double pixelRatio) const
{
    // An area without a size, or bytes that did not decode into a picture, end here; the message
    // is shown to the user by CropDialog.
    if (width() <= 0 || height() <= 0 || _picture.isNull())
        throw std::runtime_error("ไม่สามารถประมวลผลรูปภาพได้");
    // An area 298 px wide at a ratio of 2.5 gives 745 device pixels. Parts the picture does not
    // cover stay transparent.
    QImage image(QSize(int(std::round(width() * pixelRatio)), int(std::round(height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        // Scaling first lets the clip and paintContent work in the same logical pixels as on
        // screen.
        painter.scale(pixelRatio, pixelRatio);
        painter.setClipRect(QRectF(0, 0, width(), height()));
        paintContent(painter, size());
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        throw std::runtime_error("ไม่สามารถแปลงข้อมูลรูปภาพได้");
    return png;
}

void CropArea::mousePressEvent(QMouseEvent *event)
{
    _dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void CropArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF delta = event->position() - _dragFrom;
    // The origin follows the pointer, so each move pans only by the step since the last one.
    _dragFrom = event->position();
    panBy(delta);
}

void CropArea::wheelEvent(QWheelEvent *event)
{
    // One wheel notch is 120 units, and each multiplies the zoom by 1.1: two notches up give 1.21,
    // one down about 0.91. A purely horizontal wheel gives 0 and does nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAt(event->position(), std::pow(1.1, steps));
    // Accepted even without a zoom step, so that a scrolling parent does not move instead.
    event->accept();
}

} // namespace app
