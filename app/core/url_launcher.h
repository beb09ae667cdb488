#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace app::UrlLauncher {

// Opens `url` through the URL launcher when it says it can; true when it was opened. The launcher's
// own failures (no plug-in on this host, a platform error) reach the caller, which words them.
QCoro::Task<bool> openUrl(QString url);

} // namespace app::UrlLauncher
