#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// When the back end refuses the session (SessionLoss), says so in Thai and offers the login page: the
// local session goes as on signing out, the sales kept on this terminal stay. Once per loss; not on the
// login page itself. Installed once by the application.
namespace SessionLostPrompt {

void install();
// The prompt itself (what install() runs on each loss, and the till's sign of an ended session on a tap).
QCoro::Task<> offerSignIn();
// What the till's sign of an ended session says: the session expired, or the account left the store.
QString signText();

} // namespace SessionLostPrompt

} // namespace app
