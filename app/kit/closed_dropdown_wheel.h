#pragma once

#include <QObject>

class QWheelEvent;
class QWidget;

namespace app {

// A drop-down changes only when the user opens it or has given it the keys: the wheel over a closed one
// that has no focus scrolls the form around it instead (scrolling a long form otherwise changed a
// product's category or a unit on the way). Installed on the application once.
class ClosedDropdownWheel : public QObject {
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    // Hands the wheel to the nearest scrolling area around `from`; false when there is none.
    static bool scrollAround(QWidget *from, QWheelEvent *wheel);
};

} // namespace app
