#include "app/session/session_loss.h"

#include <QDebug>

namespace app {

SessionLoss &SessionLoss::instance()
{
    static SessionLoss *loss = new SessionLoss; // lives as long as the process, like the session it watches
    return *loss;
}

void SessionLoss::report()
{
    if (_reported)
        return;
    _reported = true;
    qDebug() << "[SESSION] the back end refused the session";
    emit lost();
}

} // namespace app
