/*
 * Checks how printer settings are saved, limited and read back per store, and which products are
 * picked as samples for a receipt. Each test opens its own DatabaseFolder first and then goes
 * through the DatabaseHelper singleton, waiting for each call to finish before the next. Saved
 * rows are read back as JSON, so both the value and its type are compared. The table-driven test
 * covers the limits of single arguments, while the later ones cover what a second save keeps and
 * how the product search widens.
 */
#include "app/data/database_helper.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::DatabaseHelper;
using namespace dbtest;

namespace {

// Turns an invalid QVariant into "argument not given", which differs from a real zero: QVariant(0)
// becomes an optional holding 0, and QVariant() becomes nullopt.
template <typename T>
std::optional<T> optionalOf(const QVariant &value)
{
    return value.isValid() ? std::optional<T>(value.value<T>()) : std::nullopt;
}

// at() and get() throw when the column is missing or not text, so such a row fails the test
// instead of comparing as an empty string.
QString text(const Json &row, const char *key)
{
    return QString::fromStdString(row.at(key).get<std::string>());
}

} // namespace

class TestPrinterSettings : public QObject {
    Q_OBJECT

private slots:
    void firstUseAddsTheWindowsPrinterColumn()
    {
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        // Opens the database before any printer settings call is made, so the count that follows
        // shows the table without the extra column.
        testing::await(helper.database());
        QCOMPARE(describeColumns("printer_settings").size(), 8);

        // Reading is enough to add the column, even for a store that has no row and gets null
        // back.
        QVERIFY(testing::await(helper.getPrinterSettings(QStringLiteral("b1"))).is_null());
        QCOMPARE(describeColumns("printer_settings").last(), QStringLiteral("windows_printer_name TEXT DEFAULT ''"));
    }

    // The first four columns are the arguments and the last four the values expected in the row.
    void savedValuesStayWithinTheirLimits_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QVariant>("paperSize");
        QTest::addColumn<QVariant>("feedLines");
        QTest::addColumn<QVariant>("fontScale");
        QTest::addColumn<int>("storedCopies");
        QTest::addColumn<QString>("storedPaper");
        QTest::addColumn<int>("storedFeed");
        QTest::addColumn<int>("storedFont");
        const QVariant absent;
        // With nothing but the copies given, a new row gets 58mm paper, 2 feed lines and a font
        // scale of 100.
        QTest::newRow("defaults") << 1 << absent << absent << absent << 1 << "58mm" << 2 << 100;
        // Copies are held between 1 and 2: 0 and -3 become 1, and 5 becomes 2.
        QTest::newRow("copies 0") << 0 << absent << absent << absent << 1 << "58mm" << 2 << 100;
        QTest::newRow("copies -3") << -3 << absent << absent << absent << 1 << "58mm" << 2 << 100;
        QTest::newRow("copies 2") << 2 << absent << absent << absent << 2 << "58mm" << 2 << 100;
        QTest::newRow("copies 5") << 5 << absent << absent << absent << 2 << "58mm" << 2 << 100;
        // A negative feed is raised to 0. An explicit 0 is kept and not taken for a missing value,
        // which would have given 2.
        QTest::newRow("feed -1") << 1 << absent << QVariant(-1) << absent << 1 << "58mm" << 0 << 100;
        QTest::newRow("feed 0") << 1 << absent << QVariant(0) << absent << 1 << "58mm" << 0 << 100;
        QTest::newRow("feed 7") << 1 << absent << QVariant(7) << absent << 1 << "58mm" << 7 << 100;
        // The font scale is held between 70 and 150: 60 becomes 70, 180 becomes 150, and both
        // limits themselves pass unchanged.
        QTest::newRow("font 60") << 1 << absent << absent << QVariant(60) << 1 << "58mm" << 2 << 70;
        QTest::newRow("font 70") << 1 << absent << absent << QVariant(70) << 1 << "58mm" << 2 << 70;
        QTest::newRow("font 150") << 1 << absent << absent << QVariant(150) << 1 << "58mm" << 2 << 150;
        QTest::newRow("font 180") << 1 << absent << absent << QVariant(180) << 1 << "58mm" << 2 << 150;
        // The paper size is trimmed before it is judged, so two spaces count as blank and give
        // 58mm, while " 80mm " is stored as "80mm".
        QTest::newRow("paper blank") << 1 << QVariant(QStringLiteral("  ")) << absent << absent << 1 << "58mm" << 2
                                     << 100;
        QTest::newRow("paper padded") << 1 << QVariant(QStringLiteral(" 80mm ")) << absent << absent << 1 << "80mm"
                                      << 2 << 100;
    }

    void savedValuesStayWithinTheirLimits()
    {
        QFETCH(int, copies);
        QFETCH(QVariant, paperSize);
        QFETCH(QVariant, feedLines);
        QFETCH(QVariant, fontScale);
        QFETCH(int, storedCopies);
        QFETCH(QString, storedPaper);
        QFETCH(int, storedFeed);
        QFETCH(int, storedFont);
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        testing::await(helper.savePrinterSettings(QStringLiteral("b1"), copies, QString(), QString(), std::nullopt,
                                                  optionalOf<QString>(paperSize), optionalOf<int>(feedLines),
                                                  optionalOf<int>(fontScale)));
        const Json row = testing::await(helper.getPrinterSettings(QStringLiteral("b1")));
        // Compared as JSON, so a number that came back as text would not match.
        QCOMPARE(row["copies"], Json(storedCopies));
        QCOMPARE(text(row, "paper_size"), storedPaper);
        QCOMPARE(row["feed_lines"], Json(storedFeed));
        QCOMPARE(row["font_scale"], Json(storedFont));
    }

    void absentArgumentsKeepTheStoredValues()
    {
        DatabaseFolder folder;
        auto &helper = DatabaseHelper::instance();
        const QString brand = QStringLiteral("b1");
        // Every optional value differs from its default (80mm, 6, 120), so a later save that reset
        // one of them would show.
        testing::await(helper.savePrinterSettings(brand, 1, QStringLiteral("10.0.0.5"), QString(),
                                                  QStringLiteral(" EPSON TM-T82 "), QStringLiteral("80mm"), 6, 120));
        // The POS options screen passes only the required values when it changes the copies.
        testing::await(helper.savePrinterSettings(brand, 2, QStringLiteral(" 10.0.0.9 "), QStringLiteral(" AA:BB ")));
        Json row = testing::await(helper.getPrinterSettings(brand));
        // The address fields are required arguments, so they are overwritten by each save, and
        // trimmed on the way in.
        QCOMPARE(text(row, "ip"), QStringLiteral("10.0.0.9"));
        QCOMPARE(text(row, "mac"), QStringLiteral("AA:BB"));
        QCOMPARE(text(row, "windows_printer_name"), QStringLiteral("EPSON TM-T82"));
        QCOMPARE(text(row, "paper_size"), QStringLiteral("80mm"));
        QCOMPARE(row["copies"], Json(2));
        QCOMPARE(row["feed_lines"], Json(6));
        QCOMPARE(row["font_scale"], Json(120));
        // The trailing Z marks the time as UTC.
        QVERIFY(text(row, "updated_at").endsWith(QLatin1Char('Z')));

        // Stored values that are missing or unreadable fall back to the defaults.
        query("UPDATE printer_settings SET feed_lines = NULL, font_scale = 'wide' WHERE brand_id = ?", {Json("b1")});
        // Saving again without the optional values reads the damaged ones: NULL and 'wide' become
        // 2 and 100, while the intact 80mm stays.
        testing::await(helper.savePrinterSettings(brand, 1, QString(), QString()));
        row = testing::await(helper.getPrinterSettings(brand));
        QCOMPARE(row["feed_lines"], Json(2));
        QCOMPARE(row["font_scale"], Json(100));
        QCOMPARE(text(row, "paper_size"), QStringLiteral("80mm"));
    }

    void sampleProductsFallBackUntilSomeAreFound()
    {
        DatabaseFolder folder;
        // Six unavailable products are more than the four expected, so the result shows the limit
        // as well as the fallback.
        for (int i = 0; i < 6; ++i)
            query("INSERT INTO products (id, brand_id, name, is_available) VALUES (?, 'b1', ?, 0)",
                  {Json("b1-" + std::to_string(i)), Json("เมนู " + std::to_string(i))});
        query("INSERT INTO products (id, brand_id, name, is_available) VALUES ('b2-0', 'b2', 'Latte', 1)");
        auto &helper = DatabaseHelper::instance();

        // A store whose products are all unavailable still gets four of its own.
        const SqlRows own = testing::await(helper.getSampleProductsForReceipt(QStringLiteral("b1")));
        QCOMPARE(own.size(), std::size_t(4));
        for (const Json &product : own)
            QCOMPARE(product["brand_id"], Json("b1"));
        // Without a store: any available product first.
        const SqlRows any = testing::await(helper.getSampleProductsForReceipt(QStringLiteral("  ")));
        // Two spaces count as no store. One available product is found, so the search stops there
        // and does not fill up to four with unavailable ones.
        QCOMPARE(any.size(), std::size_t(1));
        QCOMPARE(any.front()["id"], Json("b2-0"));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestPrinterSettings)
#include "tst_printer_settings.moc"
