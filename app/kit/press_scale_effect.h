#pragma once

#include <QColor>
#include <QGraphicsEffect>

namespace app {

// Draws its widget scaled about the centre, with an optional soft glow behind it.
class PressScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PressScaleEffect(QObject *parent = nullptr);

    void setScale(double scale);
    double scale() const { return _scale; }
    // `strength` 0..1 of a glow in `colour` (its own alpha is multiplied in).
    void setGlow(const QColor &colour, double strength);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    double _scale = 1.0;
    QColor _glow;
    double _strength = 0;
};

} // namespace app
