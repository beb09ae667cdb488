/*
 * Checks how the local SQLite database is created, upgraded, shared, closed and deleted through
 * the one DatabaseHelper instance. Fixtures are lists of SQL statements that build a file as an
 * older schema version had it; a test writes one, opens it through the helper, then compares the
 * log, the columns and the rows. The other tests start opens, closes and deletions that overlap
 * and look at which file a queued sale ends up in. As the helper outlives a single test, those
 * that touch the database first make a DatabaseFolder, which gives them a file of their own.
 */
#include "app/data/database_helper.h"
#include "app/data/sqlite_worker.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::DatabaseHelper;
using namespace dbtest;

namespace {

// The schema of a new file, in creation order.
const std::vector<std::pair<std::string, QStringList>> kSchema = {
    {"categories", {"id TEXT PK", "brand_id TEXT NOT NULL", "name TEXT", "sort_order INTEGER"}},
    {"products",
     {"id TEXT PK", "category_id TEXT", "brand_id TEXT NOT NULL", "barcode TEXT", "sku TEXT", "name TEXT",
      "price REAL", "price_special REAL", "price_jumbo REAL", "image_url TEXT", "local_image_path TEXT",
      "options TEXT", "is_available INTEGER DEFAULT 1", "item_type TEXT"}},
    {"discounts",
     {"id TEXT PK", "brand_id TEXT NOT NULL", "type TEXT", "value REAL", "start_date TEXT", "end_date TEXT",
      "apply_normal INTEGER", "apply_special INTEGER", "apply_jumbo INTEGER", "apply_to TEXT"}},
    {"discount_products", {"discount_id TEXT PK", "product_id TEXT PK"}},
    {"orders",
     {"id TEXT PK", "brand_id TEXT NOT NULL", "table_label TEXT", "table_id TEXT", "table_access_token TEXT",
      "status TEXT", "total_price REAL", "type TEXT", "payment_id TEXT", "cancelled_at TEXT", "cancelled_by TEXT",
      "cancel_reason TEXT", "created_at TEXT", "updated_at TEXT"}},
    {"order_items",
     {"id TEXT PK", "order_id TEXT NOT NULL", "product_id TEXT", "product_name TEXT", "quantity INTEGER",
      "price REAL", "original_price REAL", "discount REAL", "variant TEXT", "note TEXT", "toppings_snapshot TEXT",
      "promotion_snapshot TEXT", "status TEXT", "cancelled_at TEXT", "cancelled_by TEXT", "cancel_reason TEXT",
      "created_at TEXT", "updated_at TEXT"}},
    {"pai_orders",
     {"id TEXT PK", "order_id TEXT NOT NULL", "brand_id TEXT NOT NULL", "total_amount REAL",
      "subtotal_before_vat REAL DEFAULT 0", "vat_rate REAL DEFAULT 0", "vat_mode TEXT DEFAULT 'none'",
      "vat_amount REAL DEFAULT 0", "total_with_vat REAL DEFAULT 0", "vat_snapshot TEXT", "received_amount REAL",
      "change_amount REAL", "payment_method TEXT", "cashier_id TEXT", "created_at TEXT"}},
    {"sync_queue", {"id INTEGER PK", "type TEXT NOT NULL", "payload TEXT", "status TEXT DEFAULT 'pending'"}},
    {"stock_drafts", {"id TEXT PK", "product_id TEXT", "barcode TEXT", "name TEXT", "qty INTEGER"}},
    {"stock_adjustment_drafts",
     {"id TEXT PK", "product_id TEXT", "barcode TEXT", "sku TEXT", "name TEXT", "image_url TEXT", "qty INTEGER",
      "type TEXT"}},
    {"printer_settings",
     {"brand_id TEXT PK", "ip TEXT", "mac TEXT", "copies INTEGER DEFAULT 1", "paper_size TEXT DEFAULT '58mm'",
      "feed_lines INTEGER DEFAULT 2", "font_scale INTEGER DEFAULT 100", "updated_at TEXT"}},
};

// Cuts each description at its first space, so "price REAL" gives "price". The names are sorted
// because ALTER TABLE appends columns at the end: an upgraded table has another column order than
// a new one, and only the set of names can match.
QStringList columnNames(const QStringList &described)
{
    QStringList names;
    for (const QString &column : described)
        names << column.section(QLatin1Char(' '), 0, 0);
    names.sort();
    return names;
}

// The files older releases left behind. Columns that no upgrade step adds were there from the start.
QStringList version5(bool orderItemsHaveUpdatedAt)
{
    // The flag fills the %1 at the end of order_items. With true the column is already there, so
    // the upgrade step that adds it meets a duplicate. The two inserted rows are what the upgrade
    // test counts afterwards to see that data survived.
    return {
        QStringLiteral("CREATE TABLE categories (id TEXT PRIMARY KEY, brand_id TEXT NOT NULL, name TEXT, "
                       "sort_order INTEGER)"),
        QStringLiteral("CREATE TABLE products (id TEXT PRIMARY KEY, category_id TEXT, brand_id TEXT NOT NULL, "
                       "barcode TEXT, sku TEXT, name TEXT, price REAL, price_special REAL, price_jumbo REAL, "
                       "image_url TEXT, is_available INTEGER DEFAULT 1, item_type TEXT)"),
        QStringLiteral("CREATE TABLE discounts (id TEXT PRIMARY KEY, brand_id TEXT NOT NULL, type TEXT, value REAL, "
                       "start_date TEXT, end_date TEXT, apply_normal INTEGER, apply_special INTEGER, "
                       "apply_jumbo INTEGER, apply_to TEXT)"),
        QStringLiteral("CREATE TABLE discount_products (discount_id TEXT, product_id TEXT, "
                       "PRIMARY KEY (discount_id, product_id))"),
        QStringLiteral("CREATE TABLE orders (id TEXT PRIMARY KEY, brand_id TEXT NOT NULL, table_label TEXT, "
                       "status TEXT, total_price REAL, type TEXT, created_at TEXT, updated_at TEXT)"),
        QStringLiteral("CREATE TABLE order_items (id TEXT PRIMARY KEY, order_id TEXT NOT NULL, product_id TEXT, "
                       "product_name TEXT, quantity INTEGER, price REAL, original_price REAL, discount REAL, "
                       "variant TEXT, note TEXT, promotion_snapshot TEXT, status TEXT, cancelled_at TEXT, "
                       "cancelled_by TEXT, cancel_reason TEXT, created_at TEXT%1)")
            .arg(orderItemsHaveUpdatedAt ? QStringLiteral(", updated_at TEXT") : QString()),
        QStringLiteral("CREATE TABLE pai_orders (id TEXT PRIMARY KEY, order_id TEXT NOT NULL, brand_id TEXT NOT NULL, "
                       "total_amount REAL, received_amount REAL, change_amount REAL, payment_method TEXT, "
                       "cashier_id TEXT, created_at TEXT)"),
        QStringLiteral("CREATE TABLE sync_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, "
                       "payload TEXT, status TEXT DEFAULT 'pending')"),
        QStringLiteral("CREATE TABLE stock_drafts (id TEXT PRIMARY KEY, product_id TEXT, barcode TEXT, name TEXT, "
                       "qty INTEGER)"),
        QStringLiteral("INSERT INTO orders (id, brand_id, status) VALUES ('old-order', 'b1', 'pending')"),
        QStringLiteral("INSERT INTO sync_queue (type, payload) VALUES ('PAYMENT', '{}')"),
        QStringLiteral("PRAGMA user_version = 5"),
    };
}

QStringList version10()
{
    // Built on the variant without updated_at, as the first statement here adds that column and
    // would fail on a duplicate. The list then sets user_version twice, 5 and later 10; the
    // statements run in order, so the last one holds.
    return version5(false)
           + QStringList{
               QStringLiteral("ALTER TABLE order_items ADD COLUMN updated_at TEXT"),
               QStringLiteral("CREATE TABLE stock_adjustment_drafts (id TEXT PRIMARY KEY, product_id TEXT, "
                              "barcode TEXT, sku TEXT, name TEXT, image_url TEXT, qty INTEGER, type TEXT)"),
               QStringLiteral("CREATE TABLE printer_settings (brand_id TEXT PRIMARY KEY, ip TEXT, mac TEXT, "
                              "copies INTEGER DEFAULT 1, font_scale INTEGER DEFAULT 100, updated_at TEXT)"),
               QStringLiteral("ALTER TABLE orders ADD COLUMN table_id TEXT"),
               QStringLiteral("ALTER TABLE orders ADD COLUMN table_access_token TEXT"),
               QStringLiteral("ALTER TABLE products ADD COLUMN local_image_path TEXT"),
               QStringLiteral("PRAGMA user_version = 10"),
           };
}

QStringList version15()
{
    // The printer row is inserted while the table has no feed_lines column, so the value read
    // after the upgrade can only come from that column's default. The upgrade test also recognises
    // this fixture by its last statement, so the two texts must stay equal.
    return version10()
           + QStringList{
               QStringLiteral("ALTER TABLE orders ADD COLUMN cancelled_at TEXT"),
               QStringLiteral("ALTER TABLE orders ADD COLUMN cancelled_by TEXT"),
               QStringLiteral("ALTER TABLE orders ADD COLUMN cancel_reason TEXT"),
               QStringLiteral("ALTER TABLE pai_orders ADD COLUMN subtotal_before_vat REAL DEFAULT 0"),
               QStringLiteral("ALTER TABLE pai_orders ADD COLUMN vat_rate REAL DEFAULT 0"),
               QStringLiteral("ALTER TABLE pai_orders ADD COLUMN vat_mode TEXT DEFAULT 'none'"),
               QStringLiteral("ALTER TABLE pai_orders ADD COLUMN vat_amount REAL DEFAULT 0"),
               QStringLiteral("ALTER TABLE pai_orders ADD COLUMN total_with_vat REAL DEFAULT 0"),
               QStringLiteral("ALTER TABLE pai_orders ADD COLUMN vat_snapshot TEXT"),
               QStringLiteral("ALTER TABLE products ADD COLUMN options TEXT"),
               QStringLiteral("ALTER TABLE order_items ADD COLUMN toppings_snapshot TEXT"),
               QStringLiteral("ALTER TABLE printer_settings ADD COLUMN paper_size TEXT DEFAULT '58mm'"),
               QStringLiteral("INSERT INTO printer_settings (brand_id, ip) VALUES ('b1', '10.0.0.7')"),
               QStringLiteral("PRAGMA user_version = 15"),
           };
}

const QString kStep6 = QStringLiteral("✨ [SQLite Migration] อัปเกรด V5 -> V6: เติมคอลัมน์ updated_at สำเร็จ!");
// Just the start of the line: SQLite's own message follows it, so the test compares this one by
// prefix and not as a whole.
const QString kStep6Error = QStringLiteral("⚠️ [SQLite Migration Error]: ");
const QString kStep11 = QStringLiteral("✨ [SQLite Migration] อัปเกรด V10 -> V11: เติมคอลัมน์การยกเลิกใน orders สำเร็จ!");
const QString kStep12 = QStringLiteral("✨ [SQLite Migration] V11 -> V12: เพิ่มคอลัมน์ VAT ใน pai_orders สำเร็จ!");
const QString kStep13 = QStringLiteral("✨ [SQLite Migration] V12 -> V13: เพิ่มคอลัมน์ options ใน products สำเร็จ!");
const QString kStep14 =
    QStringLiteral("✨ [SQLite Migration] V13 -> V14: เพิ่มคอลัมน์ toppings_snapshot ใน order_items สำเร็จ!");
const QString kStep15 =
    QStringLiteral("✨ [SQLite Migration] V14 -> V15: เพิ่มคอลัมน์ paper_size ใน printer_settings สำเร็จ!");
const QString kStep16 =
    QStringLiteral("✨ [SQLite Migration] V15 -> V16: เพิ่มคอลัมน์ feed_lines ใน printer_settings สำเร็จ!");

// Queues a sale through the helper as soon as `opening` ends, in the same turn of the event loop.
QCoro::Task<> queueASaleOnceItEnds(QCoro::Task<std::shared_ptr<app::Database>> opening)
{
    // The connection this yields is dropped on purpose. Asking the helper again makes the sale go
    // wherever the helper points once the open has ended, which may be another file.
    co_await opening;
    const std::shared_ptr<app::Database> db = co_await DatabaseHelper::instance().database();
    std::string insert = "INSERT INTO sync_queue (type, payload) VALUES ('PAYMENT', '{\"sale\":1}')";
    co_await db->execute(std::move(insert));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the test of the same name. Renaming one of a pair without the other parts them.
class TestDatabaseHelper : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesElevenTablesAtVersion16()
    {
        DatabaseFolder folder;
        auto db = testing::await(DatabaseHelper::instance().database());
        QCOMPARE(db->path(), folder.databaseFile());
        QCOMPARE(testing::await(db->getVersion()), 16);

        QStringList expectedTables;
        for (const auto &[table, columns] : kSchema)
            expectedTables << QString::fromStdString(table);
        QStringList tables;
        // SQLite keeps tables of its own under the sqlite_ prefix, such as sqlite_sequence for
        // AUTOINCREMENT, and these are left out. Ordering by rowid gives the order of creation, so
        // the comparison below checks the order of kSchema too.
        for (const Json &row : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite_%' ORDER BY rowid"))
            tables << QString::fromStdString(row["name"].get<std::string>());
        QCOMPARE(tables, expectedTables);
        for (const auto &[table, columns] : kSchema)
            QCOMPARE(describeColumns(table), columns);

        // A committed sale must survive a crash or a power loss.
        QCOMPARE(query("PRAGMA journal_mode").front()["journal_mode"], Json("wal"));
        // 2 is FULL: in WAL mode the log is synced at each commit, while NORMAL (1) could lose the
        // latest commits in a power loss. Unlike the journal mode, this setting is not stored in
        // the file, so it has to be set again whenever a connection opens.
        QCOMPARE(query("PRAGMA synchronous").front()["synchronous"], Json(2));
    }

    void olderFilesUpgradeStepByStep_data()
    {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<QStringList>("expectedLog");
        // No lines for V15 and V16 are expected from version 5: that file has no printer_settings
        // table at all, so the upgrade has to create it. The column check still demands paper_size
        // and feed_lines there.
        QTest::newRow("version 5") << version5(false) << QStringList{kStep6, kStep11, kStep12, kStep13, kStep14};
        // The step to V6 fails on the duplicate column and logs an error, yet the upgrade must go
        // on to version 16.
        QTest::newRow("version 5, order_items already has updated_at")
            << version5(true) << QStringList{kStep6Error, kStep11, kStep12, kStep13, kStep14};
        // Here printer_settings exists without paper_size and feed_lines, so both later steps have
        // a column to add and log it.
        QTest::newRow("version 10") << version10()
                                    << QStringList{kStep11, kStep12, kStep13, kStep14, kStep15, kStep16};
        QTest::newRow("version 15") << version15() << QStringList{kStep16};
    }

    void olderFilesUpgradeStepByStep()
    {
        QFETCH(QStringList, fixture);
        QFETCH(QStringList, expectedLog);
        DatabaseFolder folder;
        writeDatabaseFile(folder.databaseFile(), fixture);

        // Capturing starts before the open, since the upgrade and its log lines happen within it.
        LogCapture log;
        auto db = testing::await(DatabaseHelper::instance().database());
        QCOMPARE(testing::await(db->getVersion()), 16);

        // The bracket is left open so that the filter takes both "[SQLite Migration]" and "[SQLite
        // Migration Error]" lines.
        const QStringList lines = log.lines(QStringLiteral("[SQLite Migration"));
        // A failed QCOMPARE leaves the test, so past this line expectedLog[i] is in range for each
        // captured line.
        QCOMPARE(lines.size(), expectedLog.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (expectedLog[i] == kStep6Error) {
                QVERIFY2(lines[i].startsWith(kStep6Error), qPrintable(lines[i]));
                QVERIFY2(lines[i].contains(QLatin1String("duplicate column name: updated_at")), qPrintable(lines[i]));
            } else {
                QCOMPARE(lines[i], expectedLog[i]);
            }
        }

        // Every column of a new file is there, except orders.payment_id, which no step adds.
        for (const auto &[table, columns] : kSchema) {
            QStringList expected = columnNames(columns);
            if (table == "orders")
                expected.removeOne(QStringLiteral("payment_id"));
            QCOMPARE(columnNames(describeColumns(table)), expected);
        }
        QVERIFY(!describeColumns("orders").join(QLatin1Char(',')).contains(QLatin1String("payment_id")));
        // The data came along.
        QCOMPARE(count("orders"), 1);
        QCOMPARE(count("sync_queue"), 1);
        // Asked of version 15 alone, as the other fixtures put no row into printer_settings and
        // front() needs one. The 2 shows that the new column's default reached a row older than
        // the column.
        if (fixture.contains(QStringLiteral("PRAGMA user_version = 15")))
            QCOMPARE(query("SELECT feed_lines FROM printer_settings WHERE brand_id = 'b1'").front()["feed_lines"],
                     Json(2));
    }

    void aFailedOpenKeepsNothingAndTheNextAccessTriesAgain()
    {
        DatabaseFolder folder;
        // Version 8 without an orders table: step 9's column check cannot add its columns.
        writeDatabaseFile(folder.databaseFile(),
                          {QStringLiteral("CREATE TABLE sync_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "type TEXT NOT NULL, payload TEXT, status TEXT DEFAULT 'pending')"),
                           QStringLiteral("INSERT INTO sync_queue (type, payload) VALUES ('PAYMENT', '{}')"),
                           QStringLiteral("PRAGMA user_version = 8")});
        // The second attempt must fail as well: if the helper had kept anything from the first, it
        // could hand out a connection to a file that was never upgraded.
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(DatabaseHelper::instance().database()));
        // The failed upgrade was rolled back whole.
        QCOMPARE(readDatabaseFile(folder.databaseFile(), "PRAGMA user_version").front()["user_version"], Json(8));

        // This adds the lacking table to the same file instead of replacing it: the queued row
        // written above is still counted at the end. user_version is still 8, so the next open
        // repeats the upgrade from there.
        writeDatabaseFile(folder.databaseFile(),
                          {QStringLiteral("CREATE TABLE orders (id TEXT PRIMARY KEY, brand_id TEXT NOT NULL)")});
        auto db = testing::await(DatabaseHelper::instance().database());
        QCOMPARE(testing::await(db->getVersion()), 16);
        QCOMPARE(count("sync_queue"), 1);
    }

    void overlappingFirstAccessesGetTheSameConnection()
    {
        DatabaseFolder folder;
        // Hold the worker so that both opens are certainly in flight at once.
        QSemaphore gate;
        // The semaphore starts with no permits, so this job blocks the worker thread until the
        // release below, and the opens queue up behind it.
        std::function<void()> hold = [&gate] { gate.acquire(); };
        QFuture<void> held = app::SqliteWorker::instance().submit<void>(std::move(hold));
        // A QCoro task starts running when it is called, not when it is awaited, so both accesses
        // are under way before either can finish.
        auto first = DatabaseHelper::instance().database();
        auto second = DatabaseHelper::instance().database();
        // Must come before the first await, which would otherwise wait forever on a worker that is
        // still held.
        gate.release();
        const auto a = testing::await(std::move(first));
        const auto b = testing::await(std::move(second));
        QVERIFY(a);
        // Compares addresses: two connections to the same file would not do.
        QCOMPARE(a.get(), b.get());
        QCOMPARE(testing::await(DatabaseHelper::instance().database()).get(), a.get());
        // The job refers to the local semaphore, so it has to be over before that goes out of
        // scope.
        held.waitForFinished();
    }

    // A job's result is moved to the caller, never copied (it can be a whole catalogue), and what a job
    // throws still reaches the caller.
    void aJobsResultIsMovedNotCopied()
    {
        // Counts its copies through a pointer to the test's own counter, which copies and moves of
        // the object share. A copy still compiles and shows up as a count above zero; a move
        // leaves the count alone.
        struct Counted {
            int *copies;
            explicit Counted(int *count) : copies(count) {}
            Counted(const Counted &other) : copies(other.copies) { ++*copies; }
            Counted(Counted &&) noexcept = default;
            // With this deleted and a move constructor declared, there is no assignment of either
            // kind. The worker has to construct the result in its place; code that assigns it
            // would not compile.
            Counted &operator=(const Counted &) = delete;
        };
        int copies = 0;
        std::function<Counted()> make = [&copies] { return Counted(&copies); };
        const Counted result = testing::await(app::SqliteWorker::instance().run<Counted>(std::move(make)));
        // The pointer shows that the very object the job made came through, so the zero below is
        // not that of some other object.
        QCOMPARE(result.copies, &copies);
        QCOMPARE(copies, 0);

        // Thrown while the job runs, and expected at the await with its type intact, not as a
        // general failure.
        std::function<int()> failing = []() -> int { throw std::runtime_error("disk I/O error"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(app::SqliteWorker::instance().run<int>(std::move(failing))));
    }

    // Every access hands out the kept connection and keeps it: closing (as a store switch does before the
    // file is deleted) must close the connection the sales were written through.
    void theKeptConnectionIsTheOneThatCloses()
    {
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        const auto first = testing::await(helper.database());
        QCOMPARE(testing::await(helper.database()).get(), first.get());
        testing::await(helper.closeDatabase());
        // The test still holds the shared pointer, so the object lives on. That it throws proves
        // the connection itself was closed, and not merely let go by the helper.
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(first->getVersion()));
    }

    // A close asked while an open is under way (late work of a screen that is gone) comes after that open,
    // and a sale asked for after the close, even the moment that open ends, waits for it: when the folder
    // has moved, the sale goes to the new folder's file.
    void aCloseAfterTheFolderMovedWaitsForTheOpenUnderWay()
    {
        // Declared before the folder, so it is destroyed after it and the new directory is still
        // there when the folder is torn down.
        QTemporaryDir moved;
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        // Started but not awaited: the open is under way while the directory changes and the close
        // is asked for.
        auto opening = helper.database();
        DatabaseHelper::setDatabaseDirectory(moved.path());
        auto closing = helper.closeDatabase();
        // Called after closeDatabase, so that the sale comes later than the close. It takes over
        // the open and resumes when that ends, at which moment the close may still be waiting its
        // turn.
        auto sale = queueASaleOnceItEnds(std::move(opening));
        testing::await(std::move(closing));
        testing::await(std::move(sale));

        const QString movedFile = QDir(moved.path()).filePath(QLatin1String(DatabaseHelper::kDatabaseFileName));
        QVERIFY(QFileInfo::exists(movedFile));
        // The sale is in the new file and not in the old one. That the old file can be queried at
        // all shows that the first open ran to its end there, with its tables made, although the
        // directory had changed meanwhile.
        QCOMPARE(readDatabaseFile(movedFile, "SELECT COUNT(*) AS n FROM sync_queue").front()["n"], Json(1));
        QCOMPARE(readDatabaseFile(folder.databaseFile(), "SELECT COUNT(*) AS n FROM sync_queue").front()["n"], Json(0));
    }

    // The deletion on a store switch with an open under way: the sale queued before is archived, and the
    // next one is stored in the new file rather than failing on a connection the deletion closed.
    void aDeletionWithAnOpenUnderWayLeavesAWorkingDatabase()
    {
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        query("INSERT INTO sync_queue (type, payload) VALUES ('PAYMENT', '{\"sale\":1}')");
        // Without this close the helper would hand out the connection it keeps, and the call below
        // would not be a real open.
        testing::await(helper.closeDatabase());
        auto opening = helper.database();
        // Asked for and awaited while the open is still pending; the open is awaited afterwards
        // and must end without an exception.
        testing::await(helper.deleteLocalDatabase());
        testing::await(std::move(opening));

        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("plattera_offline-unsynced-*.db")}, QDir::Files).size(),
                 1);
        QVERIFY_THROWS_NO_EXCEPTION(query("INSERT INTO sync_queue (type, payload) VALUES ('PAYMENT', '{\"sale\":2}')"));
        // One row, not two: the first sale went with the archived file and the new file holds the
        // second alone.
        QCOMPARE(count("sync_queue"), 1);
    }

    void deleteLocalDatabaseStartsAnewButNeverDestroysQueuedSales_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("closedBefore");
        QTest::newRow("nothing queued: the file goes") << false << false;
        QTest::newRow("a queued sale: the file is archived") << true << false;
        // The helper has no connection to ask in this case, so it has to find the queued sale in
        // the file on disk before it may delete it.
        QTest::newRow("a queued sale in a file not open in this process") << true << true;
    }

    void deleteLocalDatabaseStartsAnewButNeverDestroysQueuedSales()
    {
        QFETCH(bool, queued);
        QFETCH(bool, closedBefore);
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        // An order is stored in all three cases, yet the first expects no archive: what decides is
        // a row in sync_queue, not orders as such.
        query("INSERT INTO orders (id, brand_id, status) VALUES (?, ?, ?)", {Json("o1"), Json("b1"), Json("paused")});
        if (queued)
            query("INSERT INTO sync_queue (type, payload) VALUES (?, ?)", {Json("PAYMENT"), Json("{\"sale\":1}")});
        if (closedBefore)
            testing::await(helper.closeDatabase());

        LogCapture log;
        testing::await(helper.deleteLocalDatabase());

        const QStringList archives = QDir(folder.path())
                                         .entryList({QStringLiteral("plattera_offline-unsynced-*.db")}, QDir::Files);
        QCOMPARE(archives.size(), queued ? 1 : 0);
        if (queued) {
            const QString archive = QDir(folder.path()).filePath(archives.front());
            QCOMPARE(readDatabaseFile(archive, "SELECT payload FROM sync_queue").front()["payload"],
                     Json("{\"sale\":1}"));
            // The order is in the archive too, so the file was kept whole and not just its queue.
            QCOMPARE(readDatabaseFile(archive, "SELECT COUNT(*) AS n FROM orders").front()["n"], Json(1));
            // The log must name the archive by its full path, once.
            QCOMPARE(log.lines(archive).size(), 1);
        }

        // Whatever happened to the old file, the next access finds a new, empty database.
        QCOMPARE(testing::await(testing::await(helper.database())->getVersion()), 16);
        QCOMPARE(count("orders"), 0);
        QCOMPARE(count("sync_queue"), 0);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"
