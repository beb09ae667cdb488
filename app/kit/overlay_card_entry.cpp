/*
 * Turns a card's size and position into the geometry of a larger widget that also holds its shadow
 * and slide room, and paints inside it. placeCard and cardRect are inverses and must change
 * together.
 */
#include "app/kit/overlay_card_entry.h"

#include "app/kit/theme/app_colors.h"

#include <QPainter>

namespace app {

OverlayCardEntry::OverlayCardEntry(int enterMs, const SoftShadow &shadow, int slide, QWidget *parent)
    : AnimatedOverlayEntry(enterMs, parent), _shadow(shadow), _slide(slide)
{
}

void OverlayCardEntry::placeCard(const QRect &area, int topGap, const QSize &card)
{
    const QMargins m = _shadow.margins();
    const int x = area.left() + (area.width() - card.width()) / 2;
    const int y = area.top() + topGap;
    setGeometry(QRect(x - m.left(), y - m.top() - _slide, card.width() + m.left() + m.right(),
                      card.height() + m.top() + m.bottom() + _slide));
    // setGeometry does not repaint when the geometry is unchanged, yet the text on the card may be
    // new.
    update();
}

QRectF OverlayCardEntry::cardRect() const
{
    const QMargins m = _shadow.margins();
    return QRectF(rect()).adjusted(m.left(), m.top() + _slide, -m.right(), -m.bottom());
}

void OverlayCardEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintEntry(painter, cardRect());
}

// The shadow goes first so that the face covers its inner part. The painter is left with no pen.
void OverlayCardEntry::paintCard(QPainter &painter, const QRectF &card, qreal radius) const
{
    _shadow.paint(painter, card, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::AppColors::surface);
    painter.drawRoundedRect(card, radius, radius);
}

} // namespace app
