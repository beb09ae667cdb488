#include "app/session/session_loss.h"

#include <QDebug>

namespace app {

SessionLoss &SessionLoss::instance()
{
    static SessionLoss *loss = new SessionLoss; // lives as long as the process, like the session it watches
    return *loss;
}

void SessionLoss::report(Reason reason)
{
    // Taken out of the store says more than an expired session: it is what the till tells.
    const bool told = !_ended || (reason == Reason::leftStore && _reason != reason);
    if (!_ended || reason == Reason::leftStore)
        _reason = reason;
    _ended = true;
    if (told)
        emit endedChanged();
    if (_reported)
        return;
    _reported = true;
    qDebug() << "[SESSION] the back end refused the session";
    emit lost();
}

void SessionLoss::renewed()
{
    _reported = false;
    _reason = Reason::expired;
    if (!_ended)
        return;
    _ended = false;
    emit endedChanged();
}

} // namespace app
