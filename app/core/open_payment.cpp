/*
 * Counts the payments being held and lets a coroutine wait until there are none. Construction adds
 * one and destruction of a holder takes one off; closing the last one queues the signal that wakes
 * allClosed.
 */
#include "app/core/open_payment.h"

#include <QCoroSignal>
#include <QObject>
#include <QTimer>

namespace app {

namespace {

class Payments : public QObject {
    Q_OBJECT
public:
    int open = 0;

    void closeOne()
    {
        if (--open == 0)
            QTimer::singleShot(0, this, [this] {
                // Checked again because a payment may have opened before the timer fired.
                if (open == 0)
                    emit allClosed();
            });
    }

signals:
    void allClosed();
};

Payments &payments()
{
    static Payments instance;
    return instance;
}

} // namespace

OpenPayment::OpenPayment()
{
    ++payments().open;
}

OpenPayment::OpenPayment(OpenPayment &&other) noexcept
{
    // The new object takes over the count, which stays unchanged; without this, both destructors
    // would lower it.
    other._held = false;
}

OpenPayment::~OpenPayment()
{
    if (_held)
        payments().closeOne();
}

bool OpenPayment::any()
{
    return payments().open > 0;
}

QCoro::Task<> OpenPayment::allClosed()
{
    // A payment opened between the signal and this check is waited for too.
    while (any())
        co_await qCoro(&payments(), &Payments::allClosed);
}

} // namespace app

#include "open_payment.moc"
