/*
 * Runs the asynchronous database layer against an SQLite file in a temporary folder and checks
 * transactions, value binding, refused statements and closing. init() gives a test its own folder
 * and connection; the test works through the shared _db handle and reads the table back with
 * notes(), which blocks until the rows are there. cleanup() closes whatever connection _db holds
 * at that moment, so a test that opens another one has to store it there.
 */
#include "app/data/database_factory.h"
#include "app/data/sql_exception.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app;

class TestSqliteDatabase : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> _dir;
    std::shared_ptr<Database> _db;

    static void createNotes(SqlExecutor &db, int)
    {
        db.execute("CREATE TABLE notes (id TEXT PRIMARY KEY, note TEXT)");
    }

    SqlRows notes()
    {
        return testing::await(_db->rawQuery("SELECT id, note FROM notes ORDER BY id"));
    }

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        OpenDatabaseOptions options;
        options.version = 1;
        options.onCreate = &TestSqliteDatabase::createNotes;
        _db = testing::await(openDatabase(_dir->filePath(QStringLiteral("notes.db")), std::move(options)));
    }

    void cleanup()
    {
        // The connection is closed before its folder is dropped, because the database file lies
        // inside that folder.
        testing::await(_db->close());
        _db.reset();
        _dir.reset();
    }

    void aTransactionRunsWholeAndRollsBackWhole()
    {
        // Two semaphores fix the order of events: inside reports that "a" is inserted, and proceed
        // holds the transaction open until the insert of "b" has been issued.
        QSemaphore inside;
        QSemaphore proceed;
        auto failing = _db->transaction([&](SqlExecutor &db) {
            db.insert("notes", Json{{"id", "a"}});
            inside.release();
            proceed.acquire();
            db.insert("notes", Json{{"id", "a2"}});
            throw std::runtime_error("the sale could not be completed");
        });
        // The worker is inside the transaction; a statement made now must wait for it to end.
        inside.acquire();
        auto other = _db->insert("notes", Json{{"id", "b"}});
        proceed.release();

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(std::move(failing)));
        testing::await(std::move(other));
        // Had "b" run inside the transaction, the rollback would have taken it too.
        QCOMPARE(notes(), (SqlRows{Json{{"id", "b"}, {"note", nullptr}}}));
    }

    void recordTextNeverBecomesSql()
    {
        // The quote and bracket would end a literal if the text were pasted into the statement; it
        // has to come back unchanged.
        const std::string hostile = "x'); DROP TABLE notes; --";
        testing::await(_db->insert("notes", Json{{"id", "n1"}, {"note", hostile}}));
        QCOMPARE(notes(), (SqlRows{Json{{"id", "n1"}, {"note", hostile}}}));

        // A key that is not a column is refused before it reaches a statement.
        const Json hostileKey = {{"id", "n2"}, {"note\") VALUES ('z'); DROP TABLE notes; --", 1}};
        QVERIFY_THROWS_EXCEPTION(SqlException, testing::await(_db->insert("notes", hostileKey)));
        // Lists and maps are not values a column can hold.
        QVERIFY_THROWS_EXCEPTION(SqlException,
                                 testing::await(_db->insert("notes", Json{{"id", "n3"}, {"note", Json::array()}})));
        // A second statement hidden behind a semicolon is refused, not run.
        QVERIFY_THROWS_EXCEPTION(SqlException,
                                 testing::await(_db->execute("SELECT 1; DROP TABLE notes", {})));
        // Still one row: the refused inserts of "n2" and "n3" left nothing behind, and the table
        // still exists.
        QCOMPARE(notes().size(), std::size_t(1));
    }

    void aClosedConnectionRefusesWorkAndTheNextOpenIsANewOne()
    {
        const QString path = _db->path();
        testing::await(_db->close());
        QVERIFY_THROWS_EXCEPTION(SqlException, notes());

        OpenDatabaseOptions options;
        options.version = 1;
        options.onCreate = &TestSqliteDatabase::createNotes;
        // The file already holds the table, and createNotes has no IF NOT EXISTS, so running it
        // again here would fail.
        auto reopened = testing::await(openDatabase(path, std::move(options)));
        QVERIFY(reopened != _db);
        // notes() and cleanup() must work on the open connection from here on.
        _db = reopened;
        QCOMPARE(notes().size(), std::size_t(0));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestSqliteDatabase)
#include "tst_sqlite_database.moc"
