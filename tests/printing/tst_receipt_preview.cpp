// The on-screen preview: its size, feed and font scale limits, and the requests it refuses.
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/print_test_env.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PrinterService;

namespace {

// An empty feed or font leaves the choice to the stored settings or the defaults. The call waits
// for the finished image, so tests can compare results directly.
QImage preview(const Json &map, std::optional<int> feed = std::nullopt, std::optional<int> font = std::nullopt,
               QString brand = QString())
{
    // Paper is left unset on purpose, so the width shows which paper size the settings gave.
    const std::optional<QString> paper;
    return testing::await(PrinterService::buildReceiptPreviewImage(map, brand, paper, feed, font));
}

// Rows, counted from the bottom, that hold any dark pixel.
bool hasInkNearBottom(const QImage &image, int rows)
{
    // The caller must not ask for more rows than the image has, or y would start below zero.
    for (int y = image.height() - rows; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

class TestReceiptPreview : public QObject {
    Q_OBJECT

    printing_test::Environment env;
    std::unique_ptr<dbtest::DatabaseFolder> db;

private slots:
    void init()
    {
        env.reset();
        db = std::make_unique<dbtest::DatabaseFolder>();
    }
    // Qt Test runs this after a failed test too, so the database folder does not stay open into
    // the next one.
    void cleanup() { db.reset(); }

    void defaultsAre58mmWithTwoFeedLines()
    {
        const Json receipt = printing_test::fixture("receipt_cash.json");
        const QImage image = preview(receipt, std::nullopt, std::nullopt, QStringLiteral("b1"));
        QCOMPARE(image.width(), 744);
        const QImage noFeed = preview(receipt, 0, std::nullopt, QStringLiteral("b1"));
        // Measured as a difference, the default feed shows apart from the receipt's own height:
        // 112 pixels.
        QCOMPARE(image.height() - noFeed.height(), 2 * 56);
        QVERIFY(hasInkNearBottom(image, 2 * 34)); // the tear text and ticks
        // Without a feed the last 40 rows are blank, which shows that the ink found above belongs
        // to the feed area.
        QVERIFY(!hasInkNearBottom(noFeed, 2 * 20));

        // Stored settings count when nothing overrides them.
        app::PreferencesStore::instance().setString(QStringLiteral("printer_paper_size_b1"), QStringLiteral("80mm"));
        QCOMPARE(preview(receipt, std::nullopt, std::nullopt, QStringLiteral("b1")).width(), 1116);
    }

    void fontScaleStaysWithinLimits()
    {
        const Json receipt = printing_test::fixture("receipt_cash.json");
        // Comparing whole images shows the limit: 200 draws the same pixels as 150, and 50 the
        // same as 70.
        QCOMPARE(preview(receipt, 2, 200), preview(receipt, 2, 150));
        QCOMPARE(preview(receipt, 2, 50), preview(receipt, 2, 70));
        // Without this check, the two equalities above would also hold if the scale were ignored.
        QVERIFY(preview(receipt, 2, 150).height() > preview(receipt, 2, 100).height());
    }

    void copyMarkNeedsWholeNumbers()
    {
        Json receipt = printing_test::fixture("receipt_cash.json");
        const QImage plain = preview(receipt, 2);
        receipt["copy_index"] = 2;
        receipt["copy_count"] = 2;
        QCOMPARE(preview(receipt, 2).height() - plain.height(), 2 * 22); // one 14-dot line more
        // The same number as text is refused rather than converted: the image is null and the PNG
        // has no bytes.
        receipt["copy_index"] = "2";
        QVERIFY(preview(receipt, 2).isNull());
        QVERIFY(testing::await(PrinterService::buildReceiptPreviewPng(receipt, QString(), 2, 100, "58mm")).isEmpty());
    }

    void pngIsThePicture()
    {
        const Json receipt = printing_test::fixture("kitchen_ticket.json");
        const QByteArray png = testing::await(PrinterService::buildReceiptPreviewPng(receipt, QString(), 3, 120, "80mm"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(png, "PNG"));
        // The paper passed as an argument gives the same 1116 pixels as the stored 80mm setting.
        QCOMPARE(decoded.width(), 1116);
    }
};

PLATTERA_TEST_MAIN(TestReceiptPreview)
#include "tst_receipt_preview.moc"
