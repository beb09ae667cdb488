#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;

namespace app {

// A blurred drop shadow under a rounded rectangle, drawn from a small cached nine-slice so that
// large or resizing cards cost no more than small ones.
struct SoftShadow {
    QColor colour;
    int blur = 12;       // how far the shadow fades out around the rectangle
    int offsetY = 4;     // light comes from above

    // The room a widget needs around its card so the shadow is not cut.
    QMargins margins() const { return QMargins(blur, qMax(0, blur - offsetY), blur, blur + offsetY); }

    void paint(QPainter &painter, const QRectF &card, qreal radius) const;
};

} // namespace app
