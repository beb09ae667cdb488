/*
 * Checks the receipt history from its date and money rules up to the screen and its reprint
 * dialog. The rules are fed literal JSON, while the model and the screen load through a
 * development server that is started and signed in to once for the whole class. Scripted replies
 * stand in for that server's own answers where a test needs a failure, a delay or fixed rows.
 * Printing is observed by installing a job that records or counts its calls. The expected UTC
 * texts hold because main sets the time zone before the application exists.
 */
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/elided_label.h"
#include "app/main.h"
#include "app/plattera_app.h"
#include "app/kit/toast_card.h"
#include "app/receipts/completed_receipt_modal.h"
#include "app/receipts/receipt_history_model.h"
#include "app/receipts/receipt_history_rules.h"
#include "app/receipts/receipt_history_screen.h"
#include "app/receipts/receipt_reprint.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace rules = app::receipthistory;

namespace {

// One item for each way of being kept or dropped: active, cancelled by a status in mixed case,
// cancelled by a timestamp alone, and an entry that is no object. A voided record keeps all four,
// a paid one only "a".
const Json kItems = Json::parse(R"([
  {"name":"a","status":"active"},
  {"name":"b","status":"Cancelled"},
  {"name":"c","cancelled_at":"2024-05-01T10:00:00Z"},
  "not a map"
])");

// The arguments of one call to the reprint job. The job appends one per call, so the length of the
// list is the number of prints.
struct RecordedPrint {
    Json receipt;
    QString brandId;
    bool isReprint = false;
};

} // namespace

// Qt Test runs the private slots in order of declaration: initTestCase once before the tests,
// cleanup after each test and after each row of a data-driven one.
class TestReceiptHistory : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;

private slots:
    void initTestCase()
    {
        // Must come before the sign-in, so that whatever is stored through the preferences lands
        // in a temporary directory, which is deleted along with this object.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        // The rows measure their texts in the application's own faces and style sheet, whatever ran before.
        app::PlatteraApp::applyTheme(app::assetsDirectory());
        _server = testing::startDevServer();
        // The address is read from the running server, so the variable can only be set after the
        // start.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        // Awaited, so every test begins with a session; the bearer token checked in the paging
        // test comes from here.
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca")));
    }

    void rangesAreWholeLocalDaysSentAsUtc()
    {
        // A time in mid-afternoon shows that the hour is dropped. Today counts as one of the seven
        // days, so the range opens at midnight on 10 − 6 = 4 May.
        const QDateTime tenMay(QDate(2024, 5, 10), QTime(15, 20));
        const auto week = rules::rangeFor(QStringLiteral("last7days"), std::nullopt, tenMay);
        QCOMPARE(week.start, QDateTime(QDate(2024, 5, 4), QTime(0, 0)));
        QCOMPARE(week.end, QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59, 999)));
        QCOMPARE(rules::utcText(week.start), QStringLiteral("2024-05-03T17:00:00.000Z")); // UTC+7
        QCOMPARE(rules::utcText(week.end), QStringLiteral("2024-05-10T16:59:59.999Z"));
        // Today is one of the thirty days as well: 29 days before 10 May is 11 April.
        QCOMPARE(rules::rangeFor(QStringLiteral("last30days"), std::nullopt, tenMay).start.date(), QDate(2024, 4, 11));
        // The picked end stops at 23:59:59 without milliseconds. The rule stretches it to .999, so
        // a sale within the last second still falls in the range.
        const app::DateTimeRange picked{QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 5, 15), QTime(23, 59, 59))};
        QCOMPARE(rules::rangeFor(QStringLiteral("custom"), picked, tenMay).end, QDateTime(QDate(2024, 5, 15), QTime(23, 59, 59, 999)));
        // The caption counts years in the Buddhist era, 2024 + 543 = 2567, and writes day and
        // month without leading zeros. With no range picked it falls back to a prompt to choose
        // one.
        QCOMPARE(rules::rangeCaption(QStringLiteral("custom"), picked), QStringLiteral("1/5/2567 - 15/5/2567"));
        QCOMPARE(rules::rangeCaption(QStringLiteral("custom"), std::nullopt), QStringLiteral("เลือกช่วงเวลา"));
        QCOMPARE(rules::receiptsUrl(QStringLiteral("http://h"), week, 2),
                 QStringLiteral("http://h/receipts?start_date=2024-05-03T17:00:00.000Z&end_date=2024-05-10T16:59:59.999Z&page=2"));
    }

    void aRecordBecomesTheReceiptThatIsPrinted()
    {
        const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
        // VOID with status paid opens as cancelled and keeps everything it listed.
        const Json voided = rules::receiptFromRecord(
            {{"payment_method", "VOID"}, {"status", "paid"}, {"order_items", kItems}, {"brand", "not a map"}, {"brand_id", "b9"}},
            QStringLiteral("signed-in"), now);
        QCOMPARE(voided["status"], Json("cancelled"));
        QCOMPARE(voided["is_cancelled"], Json(true));
        QCOMPARE(voided["order_items"].size(), size_t(4));
        // The brand here is a text instead of an object, so the id comes from the flat brand_id
        // and the name falls back to the default.
        QCOMPARE(voided["brand_id"], Json("b9"));
        QCOMPARE(voided["brand_name"], Json("ร้านค้า"));

        // A paid record loses its cancelled and unreadable items; the first order gives id and time.
        const Json paid = rules::receiptFromRecord({{"status", "paid"},
                                                    {"order_items", kItems},
                                                    {"orders", {{{"id", "o-1"}, {"created_at", "2024-05-10T03:00:00Z"}}}},
                                                    {"cashier", Json::object()},
                                                    {"brand", {{"id", "b1"}, {"name", "บ้านสวน"}}}},
                                                   QStringLiteral("signed-in"), now);
        QCOMPARE(paid["order_items"].size(), size_t(1));
        QCOMPARE(paid["order_items"][0]["name"], Json("a"));
        QCOMPARE(paid["order_id"], Json("o-1"));
        QCOMPARE(paid["created_at"], Json("2024-05-10T03:00:00Z"));
        QCOMPARE(paid["table_label"], Json("Walk-in"));
        // An empty cashier object gets the default name, whereas an empty cashier_name text, as in
        // the bare record below, is kept as it is.
        QCOMPARE(paid["cashier_name"], Json("พนักงาน"));
        QCOMPARE(paid["brand_id"], Json("b1"));
        QCOMPARE(paid["is_cancelled"], Json(false));

        // No store on the record: the signed-in one; an empty cashier name is left for the dialog.
        const Json bare = rules::receiptFromRecord({{"cashier_name", ""}, {"table", {{"label", "โต๊ะ 4"}}}}, QStringLiteral(" b2 "), now);
        // The signed-in store's id is trimmed before it is used: " b2 " becomes "b2".
        QCOMPARE(bare["brand_id"], Json("b2"));
        QCOMPARE(bare["cashier_name"], Json(""));
        QCOMPARE(bare["table_label"], Json("โต๊ะ 4"));
        // With neither an id nor orders on the record, order_id is still written, as an empty
        // text.
        QCOMPARE(bare["order_id"], Json(""));
    }

    void onlyCompletedReceiptsCountAndVoidedOnesAreCancelled()
    {
        const QList<Json> records{
            {{"status", "paid"}, {"total_amount", 100}, {"table_label", "โต๊ะ 1"}, {"brand", {{"name", "บ้านสวน"}}}},
            {{"status", "void"}, {"total_amount", 50}},
            {{"status", "paid"}, {"payment_method", "CANCELLED"}, {"total_amount", "30"}},
            {{"status", "VOIDED"}, {"total_amount", 20}},
            {{"status", "paid"}, {"total_amount", "abc"}},
        };
        // Only the first record adds to the total. The second and fourth are void by status, the
        // third by its payment method although its status says paid, and "abc" is no number and
        // counts as 0.
        QCOMPARE(rules::completedTotal(rules::visibleRecords(records, QStringLiteral("all"), QString())), 100.0);
        QCOMPARE(rules::visibleRecords(records, QStringLiteral("cancelled"), QString()).size(), 3);
        // Cancelled records add nothing even when they are the only ones listed: their 50, "30"
        // and 20 come to 0.
        QCOMPARE(rules::completedTotal(rules::visibleRecords(records, QStringLiteral("cancelled"), QString())), 0.0);
        // The tag comes from the status here, as this record names no payment method.
        QCOMPARE(rules::methodTagOf(records[1]), QStringLiteral("VOIDED"));
        // The search ignores case and sees the label as shown: the four records without a table
        // read "Walk-in" and match "WALK".
        QCOMPARE(rules::visibleRecords(records, QStringLiteral("all"), QStringLiteral("WALK")).size(), 4);
        // The store's name is searched too, and a match in the middle of it is enough.
        QCOMPARE(rules::visibleRecords(records, QStringLiteral("all"), QStringLiteral("สวน")).size(), 1);
    }

    void pagesLoadAndAppendFromTheBackEnd()
    {
        // The clock belongs to the class and not to one model, so this assignment also holds for
        // the models of later tests.
        app::ReceiptHistoryModel::clock = [] { return QDateTime::currentDateTime(); };
        app::ReceiptHistoryModel model;
        model.selectRange(QStringLiteral("last30days"));
        testing::await(model.load(false));
        QVERIFY2(!model.hasFailed(), qPrintable(model.errorMessage));
        QCOMPARE(model.receipts.size(), rules::kPageSize);
        QVERIFY(model.hasMore);
        // Passing true asks for the next page and adds it to the list; false starts again from the
        // first page. Twice the page size below proves that page 2 was appended and did not
        // replace page 1.
        testing::await(model.load(true));
        QCOMPARE(model.loadedPage, 2);
        QCOMPARE(model.receipts.size(), 2 * rules::kPageSize);
        // The server's log is shared by the whole class, so the newest entry is read instead of
        // one at a fixed position.
        const auto requests = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/receipts"));
        QVERIFY(requests.last().bearerToken().size() > 10);
        QCOMPARE(requests.last().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));

        // A refused reply keeps the pages and shows the failure.
        _server->script(QStringLiteral("GET"), QStringLiteral("/receipts"), devserver::Reply::error(500, "boom"));
        testing::await(model.load(false));
        QVERIFY(model.hasFailed());
        // This load asked for a fresh first page, which on success would have replaced the list.
        // The old rows are let go only once a good reply is in.
        QCOMPARE(model.receipts.size(), 2 * rules::kPageSize);
        QVERIFY(!model.isLoading);
    }

    void anOlderSlowReplyNeverReplacesANewerRange()
    {
        app::ReceiptHistoryModel model;
        devserver::Reply slow = devserver::Reply::json(
            Json{{"success", true}, {"data", Json::array({{{"table_label", "เก่า"}}})}, {"hasMore", true}});
        slow.delayMs = 600;
        _server->script(QStringLiteral("GET"), QStringLiteral("/receipts"), slow);
        // Held without waiting for it, so that both loads are under way at the same time.
        auto older = model.load(false);
        // Runs the event loop long enough for the first request to take the slow reply before the
        // next one is scripted. It must stay well below the 600 ms delay, or the older load would
        // end before the newer one starts.
        QTest::qWait(100);
        _server->script(QStringLiteral("GET"), QStringLiteral("/receipts"),
                        devserver::Reply::json(Json{{"success", true}, {"data", Json::array({{{"table_label", "ใหม่"}}})}}));
        model.selectRange(QStringLiteral("last7days"));
        testing::await(model.load(false));
        // The late reply has to arrive before anything is compared; otherwise the checks would
        // pass without having tested it.
        testing::await(std::move(older));
        QCOMPARE(model.receipts.size(), 1);
        QCOMPARE(model.receipts.first()["table_label"], Json("ใหม่"));
        // The older reply said hasMore and the newer one leaves it out, which reads as false. A
        // true here would mean the late reply had still changed the model.
        QVERIFY(!model.hasMore);
        QVERIFY(!model.isLoading);
    }

    void cleanup()
    {
        // The jobs capture locals of their test by reference and the overlays are children of its
        // window, so neither registration may outlive the test.
        app::ReceiptReprint::setJob({});
        app::AppOverlay::setRoot(nullptr);
    }

    // A row of the history opens the sale's own receipt dialog, as a reprint: its paper toggle and the
    // cashier reach the reprint through the one receipt map, and the A4 form opens over it.
    void aRecordOpensTheCompletedReceiptDialogAsAReprint()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        QList<RecordedPrint> printed;
        app::ReceiptReprint::setJob([&printed](Json receipt, QString brandId, bool isReprint) -> QCoro::Task<bool> {
            printed << RecordedPrint{receipt, brandId, isReprint};
            co_return true;
        });
        auto *screen = new app::ReceiptHistoryScreen(&window);
        const Json record = {{"status", "paid"},          {"brand_id", "b1"},
                             {"total_amount", 90},        {"order_items", kItems},
                             {"cashier", {{"full_name", "สมใจ"}}}, {"paper_size", "58mm"}};
        testing::await(screen->showReceiptDetail(record));
        // A guarded pointer turns null if the dialog is deleted, which gives the later checks that
        // it is still open their meaning.
        QPointer<app::receipts::CompletedReceiptModal> dialog = window.findChild<app::receipts::CompletedReceiptModal *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isReprint());
        // The preview is rendered asynchronously, so the test waits for it here and again after
        // the paper size changes.
        QTRY_VERIFY(!dialog->isRenderingPreview());
        QCOMPARE(dialog->paperSize(), QStringLiteral("58mm"));

        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("PaperSize80")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isRenderingPreview());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("CompletedReceiptPrint")), Qt::LeftButton);
        QTRY_COMPARE(printed.size(), 1);
        // Valid only until the second print: appending to the list may move its elements.
        const RecordedPrint &first = printed.first();
        QVERIFY(first.isReprint);
        QCOMPARE(first.brandId, QStringLiteral("b1"));
        QCOMPARE(first.receipt["paper_size"], Json("80mm"));
        QCOMPARE(first.receipt["cashier_name"], Json("สมใจ"));
        QCOMPARE(first.receipt["order_items"].size(), size_t(1)); // cancelled and non-map entries dropped
        QTRY_VERIFY(app::AppToast::current());
        // The first print must be over before the gesture starts another.
        QTRY_VERIFY(!dialog->isPrinting());

        // The pull-up gesture prints the same way.
        dialog->paper()->dragStart(500);
        // From 500 up to 400 is a pull of 100; the print follows when the drag ends.
        dialog->paper()->dragUpdate(400);
        dialog->paper()->dragEnd();
        QTRY_COMPARE(printed.size(), 2);
        QCOMPARE(printed.last().receipt["paper_size"], Json("80mm"));

        // The A4 form opens over the receipt dialog, which stays open beneath it.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("TaxInvoiceA4Button")), Qt::LeftButton);
        QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("TaxInvoiceBuyerDialog")));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
    }

    // The free texts of a row (a store's name of 99 characters; in one row also a table's and a cashier's of
    // 100) are cut to fit it: every row's method and amount show whole, inside the row and the list, and a
    // table's usual label stays whole too.
    void longNamesLeaveEveryAmountInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("tags"); // the store's tag on each row, whole or cut
        const QString wide(99, QChar(u'ม')); // wider than any row at the name's cap
        const QString named = QStringLiteral("ครัวมหานครสยาม สาขาตลาดนัดจตุจักร ถนนกำแพงเพชรสอง แขวงลาดยาว เขตจตุจักร กรุงเทพมหานคร ประเทศไทย ๑๐๙");
        QTest::newRow("wide name, 1280×720") << 1280 << wide << "cut cut cut";
        // The name fits in the first and third rows, but the second shares its width with a table
        // label and a cashier of 100 characters each, so there it is cut. At 600 px no row has
        // room for it.
        QTest::newRow("Thai name, 1280×720") << 1280 << named << "whole cut whole";
        QTest::newRow("Thai name, 600×720") << 600 << named << "cut cut cut";
    }
    void longNamesLeaveEveryAmountInView()
    {
        QFETCH(int, width);
        QFETCH(QString, store);
        QCOMPARE(store.size(), 99);
        // The phrase has 33 characters, so 3 × 33 + 1 = 100. The length checks guard these texts
        // against edits that would weaken the test.
        const QString longer = QStringLiteral("ร้านก๋วยเตี๋ยวเรือรสเด็ดเจ้าเก่า ").repeated(3) + QStringLiteral("ก");
        QCOMPARE(longer.size(), 100);
        const auto record = [&store](const char *status, const char *method, double amount, const QString &table,
                                     const QString &cashier) {
            return Json{{"status", status},
                        {"payment_method", method},
                        {"total_amount", amount},
                        {"table_label", table.toStdString()},
                        {"created_at", "2024-05-10T08:20:00.000Z"},
                        {"brand", {{"name", store.toStdString()}}},
                        {"cashier", {{"full_name", cashier.toStdString()}}}};
        };
        // The rows cover a wide amount, long texts beside a long method name, and a cancelled
        // sale, whose method must read VOIDED although it was paid in cash.
        const Json records = Json::array({record("paid", "cash", 1234567.5, QStringLiteral("5"), QStringLiteral("สมใจ")),
                                          record("paid", "promptpay", 89, longer, longer),
                                          record("cancelled", "cash", 45, QStringLiteral("Walk-in"), QStringLiteral("สมใจ"))});
        // Scripted before the screen is made, because the screen loads its rows by itself.
        _server->script(QStringLiteral("GET"), QStringLiteral("/receipts"),
                        devserver::Reply::json(Json{{"success", true}, {"data", records}}));
        QWidget window;
        window.resize(width, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new app::ReceiptHistoryScreen(&window);
        screen->resize(window.size());
        screen->show();
        // Searches afresh on each call, so it can be polled while the list is still filling.
        const auto rows = [&window] { return window.findChildren<QWidget *>(QStringLiteral("ReceiptHistoryRow")); };
        QTRY_COMPARE(rows().size(), 3);
        auto *list = window.findChild<QScrollArea *>(QStringLiteral("ReceiptHistoryList"));
        QVERIFY(list && list->isVisible());
        // Where a label stands, whole, or why not.
        const auto misplaced = [list](QWidget *row, QLabel *label, const QString &whole) -> QString {
            if (!label || !label->isVisible())
                return QStringLiteral("not shown");
            const QRect inRow(label->mapTo(row, QPoint(0, 0)), label->size());
            const QRect inList(label->mapTo(list->viewport(), QPoint(0, 0)), label->size());
            if (!row->rect().contains(inRow) || !list->viewport()->rect().contains(inList))
                return QStringLiteral("at %1,%2 %3×%4, outside its row or the list").arg(inList.x()).arg(inList.y())
                    .arg(inList.width()).arg(inList.height());
            // A plain label clips its text without changing it, so equal text is not enough; the
            // width must also reach the size hint.
            if (label->text() != whole || label->width() < label->sizeHint().width())
                return QStringLiteral("cut: \"%1\" in %2 px").arg(label->text()).arg(label->width());
            return QString();
        };
        const QStringList methods{QStringLiteral("CASH"), QStringLiteral("PROMPTPAY"), QStringLiteral("VOIDED")};
        QStringList seen;
        // Clears the faults on every try, so after a timeout only those of the last try are
        // reported. No rows at all would count as success, which the wait for three rows above
        // rules out.
        const auto allInView = [&] {
            seen.clear();
            const QList<QWidget *> shown = rows();
            for (qsizetype i = 0; i < shown.size(); ++i) {
                auto *method = shown[i]->findChild<QLabel *>(QStringLiteral("ReceiptHistoryMethod"));
                auto *amount = shown[i]->findChild<QLabel *>(QStringLiteral("ReceiptHistoryAmount"));
                const QString methodFault = misplaced(shown[i], method, methods.value(i));
                // The amount is compared with its own text, so this checks where it stands and
                // that it is not clipped, not how it is formatted.
                const QString amountFault = misplaced(shown[i], amount, amount ? amount->text() : QString());
                if (!methodFault.isEmpty())
                    seen << QStringLiteral("row %1's method: ").arg(i + 1) + methodFault;
                if (!amountFault.isEmpty())
                    seen << QStringLiteral("row %1's amount: ").arg(i + 1) + amountFault;
            }
            return seen.isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(allInView), qPrintable(seen.join(QStringLiteral("; "))));
        // The store's tag is whole where the row has room for it, else cut with "…".
        QStringList tags;
        for (QWidget *row : rows()) {
            auto *table = row->findChild<app::ElidedLabel *>(QStringLiteral("ReceiptHistoryTable"));
            QVERIFY(table);
            // Only the row with the 100-character label may shorten its table; "5" and "Walk-in"
            // must stay whole.
            if (table->fullText() != longer)
                QCOMPARE(table->text(), table->fullText());
            auto *tag = row->findChild<app::ElidedLabel *>(QStringLiteral("ReceiptHistoryStore"));
            QVERIFY(tag && tag->isVisible());
            QCOMPARE(tag->fullText(), store);
            QVERIFY(row->rect().contains(QRect(tag->mapTo(row, QPoint(0, 0)), tag->size())));
            // A proper cut is a leading part of the store's name followed by the ellipsis, which
            // is chopped off before comparing.
            const bool cut = tag->text().endsWith(QChar(0x2026)) && store.startsWith(tag->text().chopped(1));
            QVERIFY2(tag->text() == store || cut, qPrintable(tag->text()));
            tags << (cut ? QStringLiteral("cut") : QStringLiteral("whole"));
        }
        // QTEST compares with the "tags" column of the current data row, which is why that column
        // is never fetched.
        QTEST(tags.join(QLatin1Char(' ')), "tags");
    }

    void aReprintWithoutAStorePrintsNothing()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        int printed = 0;
        app::ReceiptReprint::setJob([&printed](Json, QString, bool) -> QCoro::Task<bool> {
            ++printed;
            co_return true;
        });
        // Neither the record nor the session names a store here, so the receipt has no brand to
        // print under.
        const Json storeless = rules::receiptFromRecord({{"status", "paid"}}, QString(), QDateTime::currentDateTime());
        testing::await(app::reprintFromHistory(QPointer<QWidget>(&window), storeless));
        // The job is never reached, and a toast appears in place of a print.
        QCOMPARE(printed, 0);
        QVERIFY(app::AppToast::current());
    }
};

int main(int argc, char **argv)
{
    // Set before any date is made: midnight in Bangkok is 17:00 UTC of the day before, which the
    // range test expects on every machine.
    qputenv("TZ", "Asia/Bangkok");
    tzset();
    // Keeps a platform chosen by the caller and otherwise draws offscreen, so no display is
    // needed. The application picks its platform when constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    TestReceiptHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receipt_history.moc"
