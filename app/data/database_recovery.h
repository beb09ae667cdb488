#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// What the check of the local database file found before it was opened.
struct DatabaseCheckResult {
    // Where the damaged file was moved (beside it, never deleted); "" when the file was sound or absent.
    QString keptFile;
    // The unsynced sales (sync_queue rows: id, type, payload, status) that could still be read from it,
    // each with a payload that is a JSON object.
    std::vector<Json> recoveredRows;
    // Unsynced sales known to be in the damaged file that could not be read; none when that cannot be told
    // (the file's damage hid the queue itself, or its write-ahead log could not be read whole).
    std::optional<int> unreadable;
    // The rows were read without the newest pages of the write-ahead log, which could not be read whole:
    // a sale sent since the last checkpoint is still queued in the file, so some may have been sent.
    bool maybeSent = false;
    // The file this terminal had opened is gone with its log: nothing was left to read or keep.
    bool lost = false;

    bool damaged() const { return !keptFile.isEmpty() || lost; }
};

// Database worker only, with no connection open on path. Runs SQLite's quick check on the file; a file
// that fails it (or that SQLite cannot read as a database at all) has its unsynced sales read out, with
// those of its write-ahead log, as far as SQLite can read them, and is moved with its -wal and -shm to
// "<name>-damaged-<UTC time>.db" beside it. A file of 0 bytes is damaged too when its write-ahead log holds
// pages (the sales are read from the log) or when `opened` says this terminal had opened it with its tables
// (nothing can be read); otherwise it is a new database, left to be initialised. A missing file whose log
// holds pages is read and kept the same way; missing with no log, it is lost when `opened` says this
// terminal had it. Throws when a damaged file cannot be moved aside.
DatabaseCheckResult checkDatabaseFile(const QString &path, const QDateTime &now, bool opened);

// The Thai notice for the cashier about a damaged database (result) and preferences file (kept copy);
// "" when there is nothing to tell.
QString localDataNotice(const std::optional<DatabaseCheckResult> &database, const QString &keptPreferences);

// The notice about damaged local data that waits to be shown, kept in a file of the database's folder so
// that a till stopped before the cashier saw it tells it at its next start. "" when none.
QString pendingLocalDataNotice(const QString &folder);
// Adds a part after what still waits, or puts it in the place of `replacing`; on disk when it returns.
void keepLocalDataNotice(const QString &folder, const QString &text, const QString &replacing = QString());
// The file at path is missing or empty because a check moved it aside and the till stopped before the new
// one had its tables: the notice still waiting names the copy kept beside it. Such a file is not lost.
bool keptAsideByAnEarlierCheck(const QString &path);
// The notice was seen: it is forgotten, unless a part came meanwhile.
void forgetLocalDataNotice(const QString &folder, const QString &shown);

// The start-up's look at the till's own files: opens the local database (which checks it first) and gives
// the notice for what was found damaged there or in the preferences, now or at an earlier start and not yet
// seen (see forgetLocalDataNotice), "" when nothing. Never throws.
QCoro::Task<QString> checkLocalDataAtStart();

} // namespace app
