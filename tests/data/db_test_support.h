#pragma once

#include "app/data/sql_executor.h"
#include "tests/data/sale_fixture.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace dbtest {

using app::SqlArgs;
using app::SqlRows;

// Points the process-wide DatabaseHelper at a fresh folder; closes its database when it goes.
class DatabaseFolder {
public:
    DatabaseFolder();
    ~DatabaseFolder();
    QString path() const { return _dir.path(); }
    QString databaseFile() const;

private:
    QTemporaryDir _dir;
};

// Statements run on the DatabaseHelper's open database, from the test's own thread.
SqlRows query(const std::string &sql, const SqlArgs &args = {});
qint64 count(const std::string &table);
// Rows of one order in orders, order_items and pai_orders together.
qint64 localRowsOfOrder(const std::string &orderId);

// Queues unsynced sales "sale-1" … "sale-<count>" through the payment store of the DatabaseHelper's
// database; they stay in its write-ahead log until the database is closed.
void queueSales(int count);

// Saves one sale of `lines` lines in a till of its own (another process) on the folder's database and kills
// that till (SIGKILL) with its connection open: the sale is left in the write-ahead log beside the file. A
// failed check when the till never said it had saved.
void saveInAKilledTill(const QString &folder, const QString &orderId, int lines = 3);

// Writes a database file the way an older release left it (plain C API, no helper involved).
void writeDatabaseFile(const QString &path, const QStringList &statements);
// Reads a file directly, bypassing the helper.
SqlRows readDatabaseFile(const QString &path, const std::string &sql);

// "name TYPE [PK] [NOT NULL] [DEFAULT x]" for every column of a table, in table order.
QStringList describeColumns(const std::string &table);

// Messages logged from any thread while the object lives, still passed on to the usual output.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines(const QString &containing) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    mutable QMutex _mutex;
    QStringList _lines;
    QtMessageHandler _previous;
};

} // namespace dbtest
