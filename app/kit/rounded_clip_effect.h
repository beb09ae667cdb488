#pragma once

#include <QGraphicsEffect>
#include <QPainterPath>

namespace app {

// Draws its widget clipped to rounded corners with smooth edges (a mask would leave them jagged), faded
// and scaled about the centre for open and close animations.
class RoundedClipEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RoundedClipEffect(QObject *parent = nullptr);

    void setRadii(qreal top, qreal bottom);
    void setOpacity(qreal opacity);
    void setScale(qreal scale);

    // The rounded outline of `area` (radii are limited to half its smaller side).
    static QPainterPath outline(const QRectF &area, qreal top, qreal bottom);

protected:
    void draw(QPainter *painter) override;

private:
    qreal _top = 0;
    qreal _bottom = 0;
    qreal _opacity = 1;
    qreal _scale = 1;
};

} // namespace app
