#include "app/data/database_platform.h"

#include <QDebug>

#include <sqlite3.h>

namespace app {

void initializeDatabasePlatform()
{
    static const bool initialized = [] {
        // Opening and closing an in-memory database proves the native library usable before any screen
        // relies on it; the file itself is opened on first use, on the database worker.
        sqlite3 *probe = nullptr;
        const int rc = sqlite3_initialize() == SQLITE_OK ? sqlite3_open(":memory:", &probe) : SQLITE_ERROR;
        sqlite3_close(probe);
        if (rc != SQLITE_OK)
            qWarning().noquote() << "[SQLITE] native library unusable:" << sqlite3_errstr(rc);
        return rc == SQLITE_OK;
    }();
    (void)initialized;
}

} // namespace app
