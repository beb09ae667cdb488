#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace app {

// At the first screen: checks the till's own files (the local database, the preferences) and, when one was
// found damaged, now or at a start that ended before the cashier saw it, tells the cashier in a dialog on
// the window of `context` what was kept and what was recovered. The notice is kept until its button is
// pressed; a call while one is being told does nothing.
QCoro::Task<> tellOfDamagedLocalData(QWidget *context);

// The dialog itself, closed by its button, Enter or Escape: true when the cashier closed it.
QCoro::Task<bool> showLocalDataNotice(QWidget *context, QString notice);

} // namespace app
