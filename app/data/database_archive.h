#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// Database worker only, with no connection open on path. When the database file at path still holds rows
// in sync_queue, or cannot be read well enough to tell, it is moved aside beside itself to
// "<name>-unsynced-<UTC date and time>.db" and the new path is returned; otherwise nothing moves and ""
// is returned. Throws when the file must be kept but cannot be moved.
QString archiveUnsyncedDatabase(const QString &path, const QDateTime &now);

} // namespace app
