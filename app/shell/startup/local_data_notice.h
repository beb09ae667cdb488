#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace app {

// Once after start: checks the till's own files (the local database, the preferences) and, when one was
// found damaged, tells the cashier in a dialog what was kept and what was recovered.
QCoro::Task<> tellOfDamagedLocalData(QWidget *context);

// The dialog itself, closed by its button, Enter or Escape.
QCoro::Task<> showLocalDataNotice(QWidget *context, QString notice);

} // namespace app
