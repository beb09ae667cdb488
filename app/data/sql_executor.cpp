/*
 * Runs SQL on one SQLite connection, binding JSON values as arguments and returning rows as JSON
 * objects. The public calls build SQL text and, apart from rollback, run it through a Statement,
 * which borrows a prepared statement from the cache, binds it, steps it and resets it. The
 * statement cache is emptied as a whole when full, so no Statement may be alive while another SQL
 * text is being prepared. Errors from SQLite become SqlException carrying the result code and the
 * SQL; rollback alone stays silent.
 */
#include "app/data/sql_executor.h"

#include "app/data/sql_exception.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace app {

namespace {

// At this size the next new SQL text empties the whole cache, not just its oldest entry.
constexpr std::size_t kStatementCacheLimit = 128;

// None adds no clause, which leaves a clash to the table's own constraints and, failing those, to
// SQLite's default of ABORT.
const char *conflictClause(ConflictAlgorithm conflict)
{
    switch (conflict) {
    case ConflictAlgorithm::None: return "";
    case ConflictAlgorithm::Replace: return " OR REPLACE";
    case ConflictAlgorithm::Ignore: return " OR IGNORE";
    case ConflictAlgorithm::Abort: return " OR ABORT";
    case ConflictAlgorithm::Fail: return " OR FAIL";
    case ConflictAlgorithm::Rollback: return " OR ROLLBACK";
    }
    return "";
}

// Checks what SQLite left unparsed after the first statement. A null pointer counts as nothing
// left, while a trailing SQL comment counts as something. The cast is needed because isspace is
// undefined for negative char values, such as the bytes of non-ASCII text.
bool onlyBlanksOrSemicolons(const char *text)
{
    for (; text && *text; ++text) {
        if (*text != ';' && !std::isspace(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

// Maps a JSON value to the nearest SQLite type; arrays and objects have none and are refused. A
// string or blob is bound by pointer, so the Json must stay alive and unchanged until the bindings
// are cleared.
void bindValue(sqlite3_stmt *statement, int index, const Json &value)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Json::value_t::null: rc = sqlite3_bind_null(statement, index); break;
    // SQLite has no boolean type, so true is stored as 1 and reads back as an integer, not as a
    // JSON boolean.
    case Json::value_t::boolean: rc = sqlite3_bind_int(statement, index, value.get<bool>() ? 1 : 0); break;
    case Json::value_t::number_integer: rc = sqlite3_bind_int64(statement, index, value.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // SQLite integers are signed 64-bit. 9223372036854775807 still fits; one more is bound as
        // a double and loses its exact digits.
        rc = number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number))
                 : sqlite3_bind_double(statement, index, static_cast<double>(number));
        break;
    }
    case Json::value_t::number_float: rc = sqlite3_bind_double(statement, index, value.get<double>()); break;
    case Json::value_t::string: {
        // The argument outlives the statement's use: bindings are cleared before the call returns.
        const auto &text = value.get_ref<const std::string &>();
        rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    case Json::value_t::binary: {
        const auto &bytes = value.get_binary();
        rc = sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
        break;
    }
    default:
        throw SqlException(SQLITE_MISMATCH, "Invalid argument " + std::to_string(index) + ": a JSON "
                                                + value.type_name() + " cannot be stored; encode it as text first");
    }
    if (rc != SQLITE_OK)
        throw SqlException(rc, std::string("cannot bind argument ") + std::to_string(index) + ": " + sqlite3_errstr(rc));
}

Json columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Json(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return Json(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, since fetching may convert the value and change
        // its byte count. Taking the length from SQLite also keeps any zero bytes inside the text.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return Json(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
        // For an empty blob SQLite returns a null pointer and a size of 0, which still makes a
        // valid empty vector.
        const auto *bytes = static_cast<const std::uint8_t *>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        return Json::binary(std::vector<std::uint8_t>(bytes, bytes + size));
    }
    default: return Json();
    }
}

} // namespace

// The column name a"b becomes "a""b", so a quote inside a name cannot end the identifier early.
std::string quoteIdentifier(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// A kept statement in use: bound on entry, reset and unbound on every way out, so that no read stays open
// and no bound text outlives the call.
class SqlExecutor::Statement {
public:
    Statement(SqlExecutor &owner, const std::string &sql, const SqlArgs &args)
        : _owner(owner), _sql(sql), _statement(owner.prepare(sql))
    {
        bindAll(args.size(), [&](std::size_t i) -> const Json & { return args[i]; });
    }
    // The values stay where they are: a sale's queue payload is not copied to be bound.
    Statement(SqlExecutor &owner, const std::string &sql, const std::vector<const Json *> &values)
        : _owner(owner), _sql(sql), _statement(owner.prepare(sql))
    {
        bindAll(values.size(), [&](std::size_t i) -> const Json & { return *values[i]; });
    }
    ~Statement()
    {
        // Reset comes first because SQLite refuses new bindings on a statement that is still being
        // stepped. Its return code is ignored: it only repeats an error that step() has already
        // thrown.
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while a row is ready; false at the end.
    bool step()
    {
        const int rc = sqlite3_step(_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The message is read here, before the destructor's reset touches the connection. fail()
        // does not return, so no value is needed after it.
        _owner.fail(rc, _sql);
    }

    Json row() const
    {
        Json row = Json::object();
        const int count = sqlite3_column_count(_statement);
        // At its size from the start: a growing map copies its members each time it doubles.
        row.get_ref<Json::object_t &>().reserve(std::size_t(std::max(count, 0)));
        // Values are keyed by column name, so when a join yields two columns called id, the later
        // one overwrites the first.
        for (int i = 0; i < count; ++i)
            row[sqlite3_column_name(_statement, i)] = columnValue(_statement, i);
        return row;
    }

private:
    template <typename Get>
    void bindAll(std::size_t count, Get value)
    {
        // SQLite treats an unbound parameter as NULL, so without this check a forgotten argument
        // would quietly match or store NULL.
        const int wanted = sqlite3_bind_parameter_count(_statement);
        if (wanted != static_cast<int>(count)) {
            throw SqlException(SQLITE_RANGE, "statement wants " + std::to_string(wanted) + " argument(s), got "
                                                 + std::to_string(count) + ": " + _sql);
        }
        // SQLite numbers its parameters from 1, so value 0 goes to index 1.
        try {
            for (std::size_t i = 0; i < count; ++i)
                bindValue(_statement, static_cast<int>(i + 1), value(i));
        } catch (...) {
            // The destructor does not run for a constructor that throws.
            sqlite3_clear_bindings(_statement);
            throw;
        }
    }

    SqlExecutor &_owner;
    // A reference, not a copy: the caller's SQL text has to outlive the Statement, as it is quoted
    // in errors.
    const std::string &_sql;
    sqlite3_stmt *_statement;
};

SqlExecutor::SqlExecutor(sqlite3 *db, QString path) : _db(db), _path(std::move(path)) {}

SqlExecutor::~SqlExecutor()
{
    close();
}

void SqlExecutor::checkOpen() const
{
    if (!_db)
        throw SqlException(SQLITE_MISUSE, "database_closed: " + _path.toStdString());
}

// sqlite3_errmsg describes the latest failed call on the connection, so call this right after the
// failure. Without a connection only the generic text for the code is left.
void SqlExecutor::fail(int rc, const std::string &sql) const
{
    const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
    throw SqlException(rc, message + " (code " + std::to_string(rc) + "), while running: " + sql);
}

// The cache owns the returned statement, and it stays valid until finalizeStatements runs. The
// same SQL text gives back the same pointer, so two live Statements with equal text would disturb
// each other's bindings and position.
sqlite3_stmt *SqlExecutor::prepare(const std::string &sql)
{
    checkOpen();
    if (auto it = _statements.find(sql); it != _statements.end())
        return it->second;
    if (_statements.size() >= kStatementCacheLimit)
        finalizeStatements();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // The length counts the closing zero, which spares SQLite a copy of the text. The persistent
    // flag tells it that the statement will be kept for long.
    const int rc = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT,
                                      &statement, &tail);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    // One statement per call: a second one hidden behind a ";" is refused, not run.
    if (!statement || !onlyBlanksOrSemicolons(tail)) {
        // Empty or comment-only SQL leaves a null statement, which sqlite3_finalize accepts as a
        // no-op.
        sqlite3_finalize(statement);
        throw SqlException(SQLITE_MISUSE, "exactly one SQL statement expected: " + sql);
    }
    _statements.emplace(sql, statement);
    return statement;
}

void SqlExecutor::finalizeStatements()
{
    for (auto &[sql, statement] : _statements)
        sqlite3_finalize(statement);
    _statements.clear();
}

void SqlExecutor::execute(const std::string &sql, const SqlArgs &args)
{
    Statement statement(*this, sql, args);
    while (statement.step()) {
    }
}

SqlRows SqlExecutor::rawQuery(const std::string &sql, const SqlArgs &args)
{
    Statement statement(*this, sql, args);
    SqlRows rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

// Only the table name is quoted; where and orderBy go into the SQL as they are. A negative limit
// means no limit, while 0 is a real limit that returns no rows.
SqlRows SqlExecutor::query(const std::string &table, const std::string &where, const SqlArgs &whereArgs,
                           const std::string &orderBy, int limit)
{
    std::string sql = "SELECT * FROM " + quoteIdentifier(table);
    if (!where.empty())
        sql += " WHERE " + where;
    if (!orderBy.empty())
        sql += " ORDER BY " + orderBy;
    if (limit >= 0)
        sql += " LIMIT " + std::to_string(limit);
    return rawQuery(sql, whereArgs);
}

// The reference points into _columns, so a later reload of the same table changes the set the
// caller is holding.
const std::set<std::string> &SqlExecutor::columnsOf(const std::string &table, bool reload)
{
    // Kept per connection and read again on a miss, so a column added since (by this connection or
    // another) is found. An empty list (no such table yet) is never kept.
    auto it = _columns.find(table);
    if (reload || it == _columns.end() || it->second.empty()) {
        std::set<std::string> names;
        for (const Json &column : rawQuery("PRAGMA table_info(" + quoteIdentifier(table) + ")"))
            names.insert(column.at("name").get<std::string>());
        it = _columns.insert_or_assign(table, std::move(names)).first;
    }
    return it->second;
}

// Returns 0 when no row was written, as when Ignore meets a clash. Column names are checked before
// the Statement is built, because columnsOf prepares a statement of its own.
qint64 SqlExecutor::insert(const std::string &table, const Json &values, ConflictAlgorithm conflict)
{
    if (!values.is_object())
        throw SqlException(SQLITE_MISUSE, "insert into " + table + ": the values must be a JSON object");
    std::string sql = std::string("INSERT") + conflictClause(conflict) + " INTO " + quoteIdentifier(table);
    if (values.empty())
        return rawInsert(sql + " DEFAULT VALUES");

    // An unknown table is left to SQLite's own "no such table" error.
    const std::set<std::string> *columns = &columnsOf(table, false);
    std::string names;
    std::string placeholders;
    // Pointers into values, in the same order as the placeholders, so argument n belongs to column
    // n.
    std::vector<const Json *> bound;
    bound.reserve(values.size());
    for (const auto &[key, value] : values.items()) {
        // A key missing from the kept set forces one fresh read before it is refused. If
        // font_scale was added after the set was kept, the reload finds it and the loop goes on
        // with the new set.
        if (!columns->empty() && !columns->count(key)) {
            columns = &columnsOf(table, true);
            if (!columns->count(key))
                throw SqlException(SQLITE_ERROR, "table " + table + " has no column named " + key);
        }
        if (!bound.empty()) {
            names += ", ";
            placeholders += ", ";
        }
        names += quoteIdentifier(key);
        placeholders += '?';
        bound.push_back(&value);
    }
    // {"id": 1, "qty": 2} for table orders gives INSERT INTO "orders" ("id", "qty") VALUES (?, ?).
    sql += " (" + names + ") VALUES (" + placeholders + ")";
    {
        Statement statement(*this, sql, bound);
        while (statement.step()) {
        }
    }
    // SQLite keeps the rowid of an earlier insert when this one writes nothing, so the change
    // count decides whether it may be returned.
    return sqlite3_changes(_db) > 0 ? sqlite3_last_insert_rowid(_db) : 0;
}

qint64 SqlExecutor::rawInsert(const std::string &sql, const SqlArgs &args)
{
    execute(sql, args);
    return sqlite3_changes(_db) > 0 ? sqlite3_last_insert_rowid(_db) : 0;
}

int SqlExecutor::rawUpdate(const std::string &sql, const SqlArgs &args)
{
    execute(sql, args);
    // Counts the rows changed directly, not those touched by triggers or foreign key actions.
    return sqlite3_changes(_db);
}

// An empty where deletes every row of the table.
int SqlExecutor::deleteRows(const std::string &table, const std::string &where, const SqlArgs &whereArgs)
{
    std::string sql = "DELETE FROM " + quoteIdentifier(table);
    if (!where.empty())
        sql += " WHERE " + where;
    return rawUpdate(sql, whereArgs);
}

int SqlExecutor::version()
{
    return static_cast<int>(rawQuery("PRAGMA user_version").front().at("user_version").get<qint64>());
}

void SqlExecutor::setVersion(int version)
{
    // A PRAGMA takes no parameters; the number is ours, not a record's.
    execute("PRAGMA user_version = " + std::to_string(version));
}

void SqlExecutor::begin()
{
    // IMMEDIATE takes the write lock at once, so a busy database fails here and not halfway
    // through the writes.
    execute("BEGIN IMMEDIATE");
}

void SqlExecutor::commit()
{
    execute("COMMIT");
}

void SqlExecutor::rollback() noexcept
{
    // SQLite ends the transaction by itself after some errors, such as a full disk; autocommit is
    // then on again and a ROLLBACK would fail. sqlite3_exec is used because execute() can throw.
    if (_db && !sqlite3_get_autocommit(_db))
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Statements are finalized first, since sqlite3_close_v2 keeps the connection alive for as long as
// one is left. Clearing _db makes a second call do nothing, so the destructor may follow an
// explicit close.
void SqlExecutor::close()
{
    if (!_db)
        return;
    finalizeStatements();
    sqlite3_close_v2(_db);
    _db = nullptr;
}

} // namespace app
