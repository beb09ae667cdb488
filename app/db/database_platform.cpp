/*
 * Initialises the SQLite library on the first call, once per process.
 */
#include "app/db/database_platform.h"

#include <sqlite3.h>

namespace app {

void initializeDatabasePlatform()
{
    static const bool initialized = sqlite3_initialize() == SQLITE_OK;
    (void)initialized;
}

} // namespace app
