#pragma once

#include "app/kit/app_overlay.h"
#include "app/kit/soft_shadow.h"

class QPainter;

namespace app {

// An animated entry drawn as a white rounded card with a soft shadow, centred near the top of the host and
// placed with room above it to slide down from while it comes in; toasts and order banners are made of it.
class OverlayCardEntry : public AnimatedOverlayEntry {
    Q_OBJECT
public:
    OverlayCardEntry(int enterMs, const SoftShadow &shadow, int slide, QWidget *parent = nullptr);

protected:
    // Takes the geometry that puts a card of `card` size centred in `area`, `topGap` below its top.
    void placeCard(const QRect &area, int topGap, const QSize &card);
    // Where the card stands inside the entry once it has come in.
    QRectF cardRect() const;
    // The shadow and the card's white face at `card`, under the painter's current opacity and transform.
    void paintCard(QPainter &painter, const QRectF &card, qreal radius) const;
    // Draws the entry on an antialiased painter; `card` is cardRect().
    virtual void paintEntry(QPainter &painter, const QRectF &card) = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    SoftShadow _shadow;
    int _slide;
};

} // namespace app
