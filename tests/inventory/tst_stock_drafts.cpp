/*
 * Checks the local drafts of received goods and stock adjustments, and the product lookup beside
 * them, through the public calls of the draft store and against a database folder made anew for
 * each test. Store calls return tasks, and testing::await runs them to their end before the next
 * line, so the order of the lines is the order of the writes. The exception is the read in
 * aReadOutlivesItsStore, which is left waiting on purpose. Products for the lookup and the row
 * without a store are inserted by plain SQL, past the store.
 */
#include "app/data/database_helper.h"
#include "app/inventory/stock_draft_store.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::StockDraftStore;
using namespace dbtest;

namespace {

const QString kStoreA = QStringLiteral("store-a");
const QString kStoreB = QStringLiteral("store-b");

// Columns are bound in the order of the statement. A null QString becomes an empty string here,
// not a JSON null, so the products without a sku are passed "" for it.
void addProduct(const QString &id, const QString &brand, const QString &barcode, const QString &sku, const QString &name)
{
    query("INSERT INTO products (id, brand_id, barcode, sku, name) VALUES (?, ?, ?, ?, ?)",
          {Json(id.toStdString()), Json(brand.toStdString()), Json(barcode.toStdString()), Json(sku.toStdString()),
           Json(name.toStdString())});
}

// Products made here share one barcode and have no sku, so the id is what tells two of them apart
// when counts are merged.
Json product(const QString &id, const QString &name = QStringLiteral("สินค้า"))
{
    return Json{{"id", id.toStdString()}, {"barcode", "885"}, {"sku", nullptr}, {"name", name.toStdString()}};
}

// Keeps the order of the rows. Comparing the result with a list of one number checks both that
// there is a single row and what it holds.
std::vector<qint64> quantities(const SqlRows &rows)
{
    std::vector<qint64> list;
    for (const Json &row : rows)
        list.push_back(row["qty"].get<qint64>());
    return list;
}

// No match comes back as an empty string, so the lookups below compare with QString() to say that
// nothing may be found.
QString foundId(StockDraftStore &store, const QString &code, bool namePrefix)
{
    const std::optional<Json> found = testing::await(store.findProduct(code, namePrefix));
    return found ? QString::fromStdString((*found)["id"].get<std::string>()) : QString();
}

} // namespace

class TestStockDrafts : public QObject {
    Q_OBJECT

    std::unique_ptr<DatabaseFolder> _folder;

private slots:
    // Qt Test calls this before each test function and cleanup after it. Tests that count the rows
    // of a whole table depend on starting without rows from the test before.
    void init() { _folder = std::make_unique<DatabaseFolder>(); }
    void cleanup() { _folder.reset(); }

    void receivingCountsMergeAndNet()
    {
        StockDraftStore store(kStoreA);
        testing::await(store.addReceiveCount(product(QStringLiteral("p1")), 3));
        testing::await(store.addReceiveCount(product(QStringLiteral("p1")), 2));
        QCOMPARE(quantities(testing::await(store.receiveDrafts())), std::vector<qint64>{5});
        testing::await(store.addReceiveCount(product(QStringLiteral("p1")), -2));
        QCOMPARE(quantities(testing::await(store.receiveDrafts())), std::vector<qint64>{3});
        // 3 - 5 would be -2: a received count that falls below zero takes its row away instead of
        // being kept as a negative draft.
        testing::await(store.addReceiveCount(product(QStringLiteral("p1")), -5));
        QVERIFY(testing::await(store.receiveDrafts()).empty());
        // With no draft of p2 to reduce, a negative count leaves nothing behind. Counting the
        // table itself also shows that the row of p1 was deleted and not merely left out of the
        // read.
        testing::await(store.addReceiveCount(product(QStringLiteral("p2")), -2));
        QCOMPARE(count("stock_drafts"), 0);
    }

    void adjustmentLinesPerProductAndType()
    {
        StockDraftStore store(kStoreA);
        const Json p = product(QStringLiteral("p1"));
        // The two WASTE counts merge to -5 and DAMAGED stays apart at -1, so two rows with a net
        // of -6 are expected. The sum is compared because the test assumes no order of the rows.
        testing::await(store.addAdjustment(p, -3, QStringLiteral("WASTE")));
        testing::await(store.addAdjustment(p, -2, QStringLiteral("WASTE")));
        testing::await(store.addAdjustment(p, -1, QStringLiteral("DAMAGED")));
        const SqlRows rows = testing::await(store.adjustmentDrafts());
        QCOMPARE(rows.size(), std::size_t(2));
        qint64 net = 0;
        for (const Json &row : rows)
            net += row["qty"].get<qint64>();
        QCOMPARE(net, -6);
        // -1 + 1 brings the DAMAGED line to zero, which removes it; the WASTE line of the same
        // product is untouched.
        testing::await(store.addAdjustment(p, 1, QStringLiteral("DAMAGED")));
        QCOMPARE(testing::await(store.adjustmentDrafts()).size(), std::size_t(1));
    }

    // A count begun under one store must never show up, or be sent, under another.
    void draftsBelongToTheirStore()
    {
        StockDraftStore a(kStoreA);
        StockDraftStore b(kStoreB);
        testing::await(a.addReceiveCount(product(QStringLiteral("p1")), 4));
        testing::await(b.addReceiveCount(product(QStringLiteral("p1")), 9));
        testing::await(b.addAdjustment(product(QStringLiteral("p1")), -1, QStringLiteral("WASTE")));
        QCOMPARE(quantities(testing::await(a.receiveDrafts())), std::vector<qint64>{4});
        QCOMPARE(quantities(testing::await(b.receiveDrafts())), std::vector<qint64>{9});
        QVERIFY(testing::await(a.adjustmentDrafts()).empty());
        // Removing by id only removes the store's own row.
        const QString bRow = QString::fromStdString(testing::await(b.receiveDrafts())[0]["id"].get<std::string>());
        testing::await(a.removeReceiveDraft(bRow));
        QCOMPARE(testing::await(b.receiveDrafts()).size(), std::size_t(1));
    }

    // A screen can close while its store waits for the database: the read still answers for the store it
    // was asked of, and touches nothing of the store that is gone.
    void aReadOutlivesItsStore()
    {
        {
            StockDraftStore a(kStoreA);
            testing::await(a.addReceiveCount(Json{{"id", "p1"}, {"name", "ลาเต้"}}, 2));
        }
        // Closing the database forces the next read to wait for it to open again, which leaves
        // time to destroy the store in between.
        testing::await(app::DatabaseHelper::instance().closeDatabase());
        auto a = std::make_unique<StockDraftStore>(kStoreA);
        QCoro::Task<app::SqlRows> read = a->receiveDrafts(); // waits for the database to open
        a.reset();
        StockDraftStore b(kStoreB); // likely where the first one was
        // The one row belongs to the first store. A read that looked up its store only after
        // waking would touch a destroyed object, or find the second store, which has no drafts.
        // The task is moved because it cannot be copied.
        QCOMPARE(testing::await(std::move(read)).size(), std::size_t(1));
    }

    void olderRowsWithoutStoreAreKeptAndShownToNoStore()
    {
        // A file from before the store column: the drafts table as it was shipped, with a row in it.
        testing::await(app::DatabaseHelper::instance().database());
        // The insert names no brand_id, so the row belongs to no store: the read must hide it, yet
        // the table must still hold it.
        query("INSERT INTO stock_drafts (id, product_id, barcode, name, qty) VALUES ('1', 'p9', 'x', 'เก่า', 7)");
        StockDraftStore store(kStoreA);
        QVERIFY(testing::await(store.receiveDrafts()).empty());
        QCOMPARE(count("stock_drafts"), 1);
        QVERIFY(describeColumns("stock_drafts").join(' ').contains(QStringLiteral("brand_id")));
        QVERIFY(describeColumns("stock_adjustment_drafts").join(' ').contains(QStringLiteral("brand_id")));
    }

    void lookupsStayInTheStore()
    {
        testing::await(app::DatabaseHelper::instance().database());
        addProduct(QStringLiteral("a1"), kStoreA, QStringLiteral("111"), QStringLiteral("SKU-A"), QStringLiteral("Latte"));
        addProduct(QStringLiteral("b1"), kStoreB, QStringLiteral("222"), QStringLiteral("SKU-B"), QStringLiteral("Mocha"));
        // This name and the next both begin with "50", so a "%" taken as a wildcard could find the
        // wrong one of them.
        addProduct(QStringLiteral("a2"), kStoreA, QStringLiteral("333"), QString(), QStringLiteral("50%off pack"));
        addProduct(QStringLiteral("a3"), kStoreA, QStringLiteral("444"), QString(), QStringLiteral("500 ml"));
        StockDraftStore store(kStoreA);
        QCOMPARE(foundId(store, QStringLiteral(" 111 "), false), QStringLiteral("a1"));
        QCOMPARE(foundId(store, QStringLiteral("SKU-A"), false), QStringLiteral("a1"));
        QCOMPARE(foundId(store, QStringLiteral("222"), false), QString());
        QCOMPARE(foundId(store, QStringLiteral("Mocha"), true), QString());
        // Without namePrefix a name is no match, even when it is complete; with it, as in the next
        // line, "lat" finds "Latte" whatever the case.
        QCOMPARE(foundId(store, QStringLiteral("Latte"), false), QString());
        QCOMPARE(foundId(store, QStringLiteral("lat"), true), QStringLiteral("a1"));
        // "%" and "_" are letters of the code, not wildcards.
        QCOMPARE(foundId(store, QStringLiteral("50%"), true), QStringLiteral("a2"));
        // As a wildcard "_" would stand for the middle zero and find "500 ml".
        QCOMPARE(foundId(store, QStringLiteral("5_0"), true), QString());
        QCOMPARE(foundId(store, QStringLiteral("%"), true), QString());
    }

    // An accepted upload takes off what it sent; what was scanned while it ran stays.
    void settlingKeepsCountsMadeDuringTheUpload()
    {
        StockDraftStore store(kStoreA);
        testing::await(store.addReceiveCount(product(QStringLiteral("p1")), 5));
        testing::await(store.addReceiveCount(product(QStringLiteral("p2")), 1));
        const SqlRows uploaded = testing::await(store.receiveDrafts());
        testing::await(store.addReceiveCount(product(QStringLiteral("p1")), 2));
        testing::await(store.addReceiveCount(product(QStringLiteral("p3")), 4));
        // p1 stands at 7 by now and 5 were sent, so 2 stay; p2 goes from 1 to 0 and disappears; p3
        // was not in the upload and keeps its 4. The false selects the receiving drafts.
        testing::await(store.settleUploaded(false, uploaded));
        SqlRows left = testing::await(store.receiveDrafts());
        std::sort(left.begin(), left.end(), [](const Json &x, const Json &y) { return x["product_id"] < y["product_id"]; });
        QCOMPARE(left.size(), std::size_t(2));
        QCOMPARE(left[0]["product_id"], Json("p1"));
        QCOMPARE(left[0]["qty"], Json(2));
        QCOMPARE(left[1]["product_id"], Json("p3"));

        testing::await(store.addAdjustment(product(QStringLiteral("p1")), -5, QStringLiteral("WASTE")));
        const SqlRows sent = testing::await(store.adjustmentDrafts());
        testing::await(store.addAdjustment(product(QStringLiteral("p1")), -1, QStringLiteral("WASTE")));
        // The same subtraction with negative numbers: -6 less the -5 that was sent leaves -1.
        testing::await(store.settleUploaded(true, sent));
        QCOMPARE(quantities(testing::await(store.adjustmentDrafts())), std::vector<qint64>{-1});
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestStockDrafts)
#include "tst_stock_drafts.moc"
