/*
 * Tells a tap from a long press with one single-shot timer: a press starts it, its timeout reports
 * the long press, and a release while it still runs is a tap. The corner and veil ignore the
 * mouse, so presses on them reach the tile.
 */
#include "app/catalogue/menu_item_tile.h"

#include <QMouseEvent>
#include <QTimer>

namespace app::catalogue {

MenuItemTile::MenuItemTile(QWidget *parent) : QFrame(parent), _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    _timer->setInterval(kLongPressMs);
    connect(_timer, &QTimer::timeout, this, [this] {
        _longPressed = true;
        if (onLongPress)
            onLongPress();
    });
    setCursor(Qt::PointingHandCursor);
}

void MenuItemTile::setCorner(QWidget *corner, int inset)
{
    _corner = corner;
    _inset = inset;
    corner->setParent(this);
    corner->setAttribute(Qt::WA_TransparentForMouseEvents);
    place();
}

void MenuItemTile::setVeil(const QString &styleSheet)
{
    if (!_veil) {
        _veil = new QWidget(this);
        _veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        _veil->setAttribute(Qt::WA_StyledBackground);
    }
    _veil->setStyleSheet(styleSheet);
    place();
}

void MenuItemTile::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    _longPressed = false;
    // A right click reports at once and starts no timer, so its release cannot tap.
    if (event->button() == Qt::RightButton) {
        _longPressed = true;
        if (onLongPress)
            onLongPress();
        return;
    }
    _timer->start();
}

void MenuItemTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool wasRunning = _timer->isActive();
    _timer->stop();
    // Releasing outside the tile cancels the tap.
    if (event->button() == Qt::LeftButton && wasRunning && !_longPressed && rect().contains(event->position().toPoint()) &&
        onTap)
        onTap();
}

void MenuItemTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    place();
}

void MenuItemTile::place()
{
    // The veil is raised first and the corner after it, so the corner stays visible on top. A 24
    // px corner with inset 8 in a 160 px tile lands at x = 128.
    if (_veil) {
        _veil->setGeometry(rect());
        _veil->raise();
    }
    if (_corner) {
        _corner->adjustSize();
        _corner->move(width() - _corner->width() - _inset, _inset);
        _corner->raise();
    }
}

} // namespace app::catalogue
