#pragma once

#include "app/kit/soft_shadow.h"

#include <QColor>
#include <QWidget>

namespace app {

// A rounded surface with a soft shadow. The shadow needs room, so the widget is larger than the card it
// draws by shadowMargins(); setPadding() sets the space between the card's edge and its layout.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    void setBackground(const QColor &colour);
    QColor background() const { return _background; }
    void setBorderColour(const QColor &colour);
    void setRadius(qreal radius);
    qreal radius() const { return _radius; }
    // No shadow keeps the widget flush with its card.
    void setShadow(const SoftShadow &shadow);
    void setShadowEnabled(bool enabled);
    void setPadding(const QMargins &padding);
    void setPadding(int padding) { setPadding(QMargins(padding, padding, padding, padding)); }

    QMargins shadowMargins() const;
    QRectF cardRect() const;

    static SoftShadow defaultShadow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();

    QColor _background;
    QColor _border = Qt::transparent;
    qreal _radius;
    SoftShadow _shadow;
    bool _shadowEnabled = true;
    QMargins _padding;
};

} // namespace app
