#pragma once

#include "app/data/database.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace app {

// How a file is opened: the version its schema must reach and the callbacks that get it there. Both
// callbacks run on the database worker inside the open's transaction; one that throws ends the open.
struct OpenDatabaseOptions {
    int version = 1;
    std::function<void(SqlExecutor &db, int version)> onCreate;
    std::function<void(SqlExecutor &db, int oldVersion, int newVersion)> onUpgrade;
};

// Opens (creating it when missing) the database file at path with WAL and synchronous=FULL, so that a
// committed write survives a crash or a power loss. One connection is kept per path: opens are served
// one after the other, and an open of a path that is already open returns that same connection. A stored
// version of 0 runs onCreate, a lower one onUpgrade; a higher one is left as it is. A failed open keeps
// nothing.
QCoro::Task<std::shared_ptr<Database>> openDatabase(QString path, OpenDatabaseOptions options);

// Closes the kept connection of path, if any, and removes the file with its -wal, -shm and -journal.
QCoro::Task<> deleteDatabase(QString path);

// The key under which a path's connection is kept.
QString databaseKey(const QString &path);

// Worker thread only: closes and forgets the kept connection of path, if any.
void forgetConnection(const QString &path);

} // namespace app
