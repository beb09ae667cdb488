#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QTimer;

namespace app::catalogue {

// A pressable card or row of the menu: a click taps, a long press (or a right click) starts multi-select.
// A corner widget sits in the top-right corner; a veil covers the whole tile when set.
class MenuItemTile : public QFrame {
public:
    static constexpr int kLongPressMs = 500;

    explicit MenuItemTile(QWidget *parent = nullptr);

    std::function<void()> onTap;
    std::function<void()> onLongPress;
    void setCorner(QWidget *corner, int inset);
    void setVeil(const QString &styleSheet);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QTimer *_timer;
    bool _longPressed = false;
    QPointer<QWidget> _corner;
    QPointer<QWidget> _veil;
    int _inset = 6;
};

} // namespace app::catalogue
