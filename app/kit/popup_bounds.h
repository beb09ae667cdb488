#pragma once

#include <QObject>

namespace app {

// Keeps pop-ups (menus, the lists of combo boxes) inside the window they open from: the system places them
// on the screen, where a window smaller than the screen would see them hang over its edge. Installed on the
// application once.
class PopupBounds : public QObject {
    Q_OBJECT
public:
    static void install();
    // `popup`'s frame moved (and, for a list, shortened) into the window it belongs to.
    static void keepInside(QWidget *popup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace app
