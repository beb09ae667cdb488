#pragma once

#include "engine/json.h"

#include <QString>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace app {

// Values bound to the "?" placeholders, in order. Records never reach SQL text: they go through here.
using SqlArgs = std::vector<Json>;
// One JSON object per row, keys in the order of the result's columns.
using SqlRows = std::vector<Json>;

enum class ConflictAlgorithm { None, Replace, Ignore, Abort, Fail, Rollback };

// One open SQLite connection, used only on the database worker. Statements are prepared once and
// kept; every value is a bound parameter. Inserts take their column names from the record's keys, so
// each key is checked against the table's real columns before it is written into the statement.
class SqlExecutor {
public:
    SqlExecutor(sqlite3 *db, QString path);
    ~SqlExecutor();
    SqlExecutor(const SqlExecutor &) = delete;
    SqlExecutor &operator=(const SqlExecutor &) = delete;

    // Runs one statement, stepping through any rows it returns.
    void execute(const std::string &sql, const SqlArgs &args = {});
    SqlRows rawQuery(const std::string &sql, const SqlArgs &args = {});
    // SELECT * FROM table [WHERE where] [ORDER BY orderBy] [LIMIT limit]; where and orderBy are the
    // caller's own SQL with "?" for every value.
    SqlRows query(const std::string &table, const std::string &where = {}, const SqlArgs &whereArgs = {},
                  const std::string &orderBy = {}, int limit = -1);
    // Returns the new row's rowid.
    qint64 insert(const std::string &table, const Json &values,
                  ConflictAlgorithm conflict = ConflictAlgorithm::None);
    qint64 rawInsert(const std::string &sql, const SqlArgs &args = {});
    // Both return the number of rows changed.
    int rawUpdate(const std::string &sql, const SqlArgs &args = {});
    int deleteRows(const std::string &table, const std::string &where = {}, const SqlArgs &whereArgs = {});

    int version();
    void setVersion(int version);

    void begin();
    void commit();
    // Leaves a failed transaction; never throws, so the first error is the one reported.
    void rollback() noexcept;

    bool isOpen() const { return _db != nullptr; }
    // Throws when the connection was closed.
    void checkOpen() const;
    void close();
    const QString &path() const { return _path; }

private:
    class Statement;
    sqlite3_stmt *prepare(const std::string &sql);
    [[noreturn]] void fail(int rc, const std::string &sql) const;
    const std::set<std::string> &columnsOf(const std::string &table, bool reload);
    void finalizeStatements();

    sqlite3 *_db;
    QString _path;
    std::unordered_map<std::string, sqlite3_stmt *> _statements;
    std::unordered_map<std::string, std::set<std::string>> _columns;
};

// Runs fn(executor) inside BEGIN IMMEDIATE ... COMMIT; any exception rolls every write back and is rethrown.
template <typename F>
auto runInTransaction(SqlExecutor &executor, F &fn)
{
    executor.begin();
    try {
        if constexpr (std::is_void_v<decltype(fn(executor))>) {
            fn(executor);
            executor.commit();
        } else {
            auto result = fn(executor);
            executor.commit();
            return result;
        }
    } catch (...) {
        executor.rollback();
        throw;
    }
}

// "name" with inner quotes doubled: the standard form of an SQL identifier.
std::string quoteIdentifier(const std::string &name);

} // namespace app
