#pragma once

namespace app {

// Selects the desktop SQLite access; runs once in main() before anything opens the database.
void initializeDatabasePlatform();

} // namespace app
