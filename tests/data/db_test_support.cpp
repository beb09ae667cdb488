/*
 * Gives database tests a folder of their own, ways to fill and read it, and a record of logged
 * messages. query() waits for the helper's asynchronous calls, and count(), localRowsOfOrder() and
 * describeColumns() are built on it, so they see the data through the application's own
 * connection. writeDatabaseFile() and readDatabaseFile() open a separate SQLite handle on a path
 * instead. The helper-based functions work in whatever folder the helper was last given, so a
 * DatabaseFolder should be alive while they run.
 */
#include "tests/data/db_test_support.h"

#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>

using app::DatabaseHelper;

namespace dbtest {

// A connection that late work of an earlier test opened, in whatever folder, is not this test's. The folder
// changes before the close: an open of the old folder still under way is closed when it ends, and one that
// begins during the close is already for the new folder.
DatabaseFolder::DatabaseFolder()
{
    DatabaseHelper::setDatabaseDirectory(_dir.path());
    testing::await(DatabaseHelper::instance().closeDatabase());
}

DatabaseFolder::~DatabaseFolder()
{
    // This body runs before the member _dir is destroyed, so the connection is closed while its
    // folder still exists.
    DatabaseHelper::setDatabaseDirectory(QString());
    testing::await(DatabaseHelper::instance().closeDatabase());
}

QString DatabaseFolder::databaseFile() const
{
    return QDir(_dir.path()).filePath(QStringLiteral("plattera_offline.db"));
}

SqlRows query(const std::string &sql, const SqlArgs &args)
{
    auto db = testing::await(DatabaseHelper::instance().database());
    return testing::await(db->rawQuery(sql, args));
}

qint64 count(const std::string &table)
{
    // A table name cannot be a bound parameter, so it is joined into the text. COUNT without GROUP
    // BY yields one row even for an empty table, so front() has a row to return.
    return query("SELECT COUNT(*) AS n FROM " + table).front().at("n").get<qint64>();
}

qint64 localRowsOfOrder(const std::string &orderId)
{
    const SqlArgs id{Json(orderId)};
    // ?1 is used three times but bound once. An order with three items and one row in pai_orders
    // gives 1 + 3 + 1 = 5; an unknown order gives 0.
    return query("SELECT (SELECT COUNT(*) FROM orders WHERE id = ?1) + (SELECT COUNT(*) FROM order_items WHERE "
                 "order_id = ?1) + (SELECT COUNT(*) FROM pai_orders WHERE order_id = ?1) AS n",
                 id)
        .front()["n"]
        .get<qint64>();
}

void queueSales(int count)
{
    app::PaymentRepository repository(DatabaseHelper::instance());
    for (int i = 1; i <= count; ++i) {
        // Each save is awaited before the next begins, so the sales are stored in the order of
        // their numbers. A count of 0 stores nothing.
        const Sale sale = makeSale("sale-" + std::to_string(i), 1);
        testing::await(repository.savePaymentToLocal(sale.items, sale.order, sale.payment, sale.sync));
    }
}

void saveInAKilledTill(const QString &folder, const QString &orderId, int lines)
{
    QProcess child;
    // The child's error output goes straight to the test's own, which leaves its standard output
    // for the one line read below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/payment_child"),
                {folder, orderId, QString::number(lines)});
    QVERIFY(child.waitForStarted());
    // A read can deliver part of a line, so the loop goes on until a whole one is there. The 30
    // seconds apply to each wait, not to the loop as a whole.
    while (!child.canReadLine())
        QVERIFY2(child.waitForReadyRead(30000), "the child never reported its save");
    QCOMPARE(child.readLine(), QStringLiteral("saved %1\n").arg(orderId).toUtf8());

    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // CrashExit shows that the signal ended the child; a normal exit could have closed the
    // database and emptied the write-ahead log.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

void writeDatabaseFile(const QString &path, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const QString &statement : statements) {
        char *error = nullptr;
        if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The text is copied before SQLite's buffer is freed, and the handle is closed before
            // QFAIL, because QFAIL returns from this function at once. It does not end the calling
            // test function, which carries on after the failure.
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            sqlite3_close(db);
            QFAIL(qPrintable(message + QStringLiteral(" in fixture statement: ") + statement));
        }
    }
    sqlite3_close(db);
}

app::SqlRows readDatabaseFile(const QString &path, const std::string &sql)
{
    sqlite3 *raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and not a new empty database. A failed
    // open can still leave a handle that has to be closed.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    app::SqlExecutor executor(raw, path);
    return executor.rawQuery(sql);
}

QStringList describeColumns(const std::string &table)
{
    QStringList columns;
    for (const Json &column : query("PRAGMA table_info(" + table + ")")) {
        QString text = QString::fromStdString(column["name"].get<std::string>() + " " + column["type"].get<std::string>());
        // pk is the column's place in the primary key counted from 1, and 0 outside it, so every
        // column of a composite key is marked. A column qty of type INTEGER with notnull 1 and
        // default 0 reads "qty INTEGER NOT NULL DEFAULT 0".
        if (column["pk"].get<qint64>() > 0)
            text += QStringLiteral(" PK");
        if (column["notnull"].get<qint64>() != 0)
            text += QStringLiteral(" NOT NULL");
        if (!column["dflt_value"].is_null())
            text += QStringLiteral(" DEFAULT ") + QString::fromStdString(column["dflt_value"].get<std::string>());
        columns << text;
    }
    return columns;
}

// Qt's message handler is a plain function without an object, so this pointer leads it to the
// capture. There is one slot, so captures must not overlap.
static LogCapture *activeCapture = nullptr;

LogCapture::LogCapture()
{
    // Set before the handler is installed, so the first message to arrive already finds its
    // capture.
    activeCapture = this;
    _previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(_previous);
    activeCapture = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *capture = activeCapture;
    if (!capture)
        return;
    {
        // Messages can come from several threads at once. The lock covers the list alone and is
        // released before the previous handler runs, so slow output does not hold up lines().
        QMutexLocker lock(&capture->_mutex);
        capture->_lines << message;
    }
    if (capture->_previous)
        capture->_previous(type, context, message);
}

QStringList LogCapture::lines(const QString &containing) const
{
    QMutexLocker lock(&_mutex);
    return _lines.filter(containing);
}

} // namespace dbtest
