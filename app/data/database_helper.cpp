#include "app/data/database_helper.h"

#include "app/core/preferences_store.h"
#include "app/data/database_archive.h"
#include "app/data/database_factory.h"
#include "app/data/database_recovery.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace app {

namespace {

// What to tell of a damaged file before its recovered sales are in the new one: a stop before then leaves
// them only in the file kept aside.
QString uncarriedNotice(DatabaseCheckResult found)
{
    if (!found.recoveredRows.empty()) {
        found.recoveredRows.clear();
        found.unreadable.reset();
    }
    return localDataNotice(found, QString());
}

} // namespace

std::shared_ptr<Database> DatabaseHelper::_database;
QString DatabaseHelper::_directory;
std::set<const schema::ColumnCheck *> DatabaseHelper::_checkedColumns;

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

void DatabaseHelper::setDatabaseDirectory(const QString &directory)
{
    _directory = directory;
}

QString DatabaseHelper::databaseDirectory()
{
    // Not the working directory: the file must be found again whatever folder the terminal starts in.
    return _directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : _directory;
}

QString DatabaseHelper::databasePath()
{
    return QDir(databaseDirectory()).filePath(QLatin1String(kDatabaseFileName));
}

QCoro::Task<> DatabaseHelper::_takeTurn()
{
    if (_turnTaken) {
        WaitList::Wait turn = _turnWaiters.wait(); // a local: GCC 12 mishandles temporaries inside co_await
        co_await turn;
    } else {
        _turnTaken = true;
    }
}

DatabaseHelper::Turn::~Turn()
{
    if (!helper->_turnWaiters.resumeNextLater())
        helper->_turnTaken = false;
}

QCoro::Task<std::shared_ptr<Database>> DatabaseHelper::database()
{
    // A copy: `co_return _database;` would move the shared connection out of the member (see
    // ARCHITECTURE.md), so every other call reopened it and forgot the column checks. Not while a close or
    // a deletion waits for its turn: the handle is about to go.
    if (_database && !_turnTaken)
        co_return std::shared_ptr<Database>(_database);
    // One open at a time: an open checks the file, carries what it recovered and stores the damage report
    // before any caller gets the handle, so the start-up's notice never reads the report too early.
    co_await _takeTurn();
    Turn turn{this};
    if (_database) // the open before this one succeeded
        co_return std::shared_ptr<Database>(_database);
    std::shared_ptr<Database> opened = co_await _initDB();
    if (opened != _database)
        _checkedColumns.clear();
    _database = opened;
    co_return opened;
}

QCoro::Task<std::shared_ptr<Database>> DatabaseHelper::_initDB()
{
    const QString path = databasePath();
    const QString key = databaseKey(path);
    PreferencesStore &preferences = PreferencesStore::instance();
    const bool known = preferences.getString(QLatin1String(kOpenedFileKey)) == key;
    // Preferences found damaged no longer say whether this till had the file: an empty one is then taken
    // for a file that lost what it held, not a new one.
    const bool lostValues = preferences.takeLostValues();
    const QString folder = databaseDirectory();
    // A file in use was checked when it was opened; any other is checked before SQLite writes to it. What a
    // damaged file leaves is on disk before anything else happens: the till may be stopped at any moment.
    std::function<DatabaseCheckResult()> check = [path, key, known, lostValues, folder,
                                                  now = QDateTime::currentDateTimeUtc()]() {
        if (SqliteWorker::instance().connections().count(key))
            return DatabaseCheckResult();
        const bool opened = (known || (lostValues && QFileInfo::exists(path))) && !keptAsideByAnEarlierCheck(path);
        DatabaseCheckResult found = checkDatabaseFile(path, now, opened);
        if (found.damaged())
            keepLocalDataNotice(folder, uncarriedNotice(found));
        return found;
    };
    DatabaseCheckResult found = co_await SqliteWorker::instance().run<DatabaseCheckResult>(std::move(check));
    // Until the new file has its tables, an empty file here is a new one again.
    if (found.damaged())
        preferences.remove(QLatin1String(kOpenedFileKey));

    OpenDatabaseOptions options;
    options.version = kDatabaseVersion;
    options.onCreate = &DatabaseHelper::_createDB;
    options.onUpgrade = &DatabaseHelper::_upgradeDB;
    std::shared_ptr<Database> db = co_await openDatabase(path, std::move(options));
    preferences.setString(QLatin1String(kOpenedFileKey), key);
    if (!found.recoveredRows.empty()) {
        // The sales keep their ids, so they are uploaded in the order they were made.
        auto carry = [rows = found.recoveredRows](SqlExecutor &executor) {
            for (const Json &row : rows)
                executor.insert("sync_queue", row, ConflictAlgorithm::Ignore);
        };
        try {
            co_await db->transaction(std::move(carry));
        } catch (const std::exception &error) {
            // They are still in the file kept aside; the notice says some could not be carried over.
            qWarning().noquote() << "[SQLITE] recovered sales could not be stored:" << error.what();
            found.recoveredRows.clear();
            found.unreadable.reset();
        }
    }
    if (found.damaged())
        keepLocalDataNotice(folder, localDataNotice(found, QString()), uncarriedNotice(found));
    co_return db;
}

QCoro::Task<> DatabaseHelper::closeDatabase()
{
    // After an open under way, not beside it: that open would keep its connection past this close, and
    // hand it to the calls waiting behind it.
    co_await _takeTurn();
    Turn turn{this};
    co_await _closeInTurn();
}

QCoro::Task<> DatabaseHelper::_closeInTurn()
{
    _checkedColumns.clear();
    if (std::shared_ptr<Database> open = std::exchange(_database, nullptr))
        co_await open->close();
}

QCoro::Task<> DatabaseHelper::ensureColumns(const schema::ColumnCheck &check)
{
    std::shared_ptr<Database> db = co_await database();
    // A column once added stays: each check runs once per connection, not on every sale.
    if (db == _database && _checkedColumns.count(&check))
        co_return;
    auto job = [&check](SqlExecutor &executor) { schema::ensureColumns(executor, check); };
    co_await db->run(std::move(job));
    if (db == _database)
        _checkedColumns.insert(&check);
}

QCoro::Task<> DatabaseHelper::ensureOrderTokenColumns()
{
    co_await ensureColumns(schema::kOrderTokenColumns);
}

QCoro::Task<> DatabaseHelper::ensurePaiOrderVatColumns()
{
    co_await ensureColumns(schema::kPaiOrderVatColumns);
}

QCoro::Task<> DatabaseHelper::ensureProductOptionsColumn()
{
    co_await ensureColumns(schema::kProductOptionsColumn);
}

QCoro::Task<> DatabaseHelper::ensureOrderItemToppingsColumn()
{
    co_await ensureColumns(schema::kOrderItemToppingsColumn);
}

QCoro::Task<> DatabaseHelper::ensureStockAdjustmentDraftsTable()
{
    std::shared_ptr<Database> db = co_await database();
    std::string create = schema::kCreateStockAdjustmentDrafts;
    co_await db->execute(std::move(create));
}

QCoro::Task<> DatabaseHelper::deleteLocalDatabase()
{
    // The whole deletion is one turn: an open racing it would be closed under its caller by the deletion
    // and kept as the helper's handle, and every later sale would fail on it.
    co_await _takeTurn();
    Turn turn{this};
    co_await _closeInTurn();
    // The next file starts empty on purpose.
    PreferencesStore::instance().remove(QLatin1String(kOpenedFileKey));
    const QString path = databasePath();
    std::function<QString()> archive = [path, now = QDateTime::currentDateTimeUtc()]() {
        forgetConnection(path);
        return archiveUnsyncedDatabase(path, now);
    };
    const QString archived = co_await SqliteWorker::instance().run<QString>(std::move(archive));
    if (!archived.isEmpty())
        qWarning().noquote() << "[SQLITE] unsynced sales kept: the local database was moved to" << archived;
    co_await deleteDatabase(path);
}

} // namespace app
