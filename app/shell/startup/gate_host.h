#pragma once

#include <QPointer>
#include <QWidget>

namespace app {

// A page that shows one screen at a time and swaps it whole: the status gate and the start-up gate.
class GateHost : public QWidget {
    Q_OBJECT
public:
    explicit GateHost(QWidget *parent = nullptr);

    QWidget *content() const { return _content; }

protected:
    // The previous screen is closed (hidden now, deleted once the event loop is back).
    void setContent(QWidget *screen);
    // Called for the screen that is being replaced, before it goes.
    virtual void retire(QWidget *screen) { Q_UNUSED(screen); }

private:
    QPointer<QWidget> _content;
};

} // namespace app
