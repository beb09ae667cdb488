#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

// A page that shows one screen at a time and swaps it whole: the status gate, the start-up gate and the
// store's route pages.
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

    // Whether the screen shown may be replaced now: not while a payment is being taken on it (its sale is
    // stored first). Otherwise `again` runs once no payment is open, to build from the state as it is then:
    // once, however often it was asked meanwhile.
    bool replaceableNow(std::function<void()> again);
    // Closes what the screen shown has open over the pages as it goes (every overlay entry but a toast; a
    // dialog completes as dismissed), so nothing of it stays over the next.
    void closeWhatItOpened();

private:
    QCoro::Task<> againAfterPayments();

    QPointer<QWidget> _content;
    std::function<void()> _again;
};

} // namespace app
