/*
 * Checks the owner's dashboard from its plain rules up to the screen: date ranges, labels and
 * figures, the parsing of replies, the chart, and the upload of sales made offline. The rule tests
 * call functions with fixed input. The state and dialog tests use a local database and a
 * development server, both opened once in initTestCase() along with a signed-in session. Sales
 * pass from the local queue through handleSyncNow() to the server, and come back in the reloaded
 * dashboard. As database and server are shared, a test that queues sales must also upload them, or
 * the exact pending counts of later tests would be wrong.
 */
#include "app/core/preferences_store.h"
#include "app/dashboard/dashboard_rules.h"
#include "app/dashboard/dashboard_state.h"
#include "app/dashboard/offline_sync_dialog.h"
#include "app/dashboard/smooth_line_chart_painter.h"
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/toast_card.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <ctime>

namespace rules = app::dashboard;
using app::DatabaseHelper;

namespace {

// The session and the queued sales must name the same store, or the sales would not be counted as
// pending for it.
const std::string kStore = "051f56b0-cb81-5a02-97dc-544917d7faca"; // the demo owner's store

// Lets the reply parser be tested without a server.
app::HttpResponse reply(int status, const QByteArray &body)
{
    return app::HttpResponse{status, body, {}};
}

// A cash walk-in sale of 145 made on the till now, queued for upload.
void queueSaleNow(const std::string &orderId)
{
    // The row is built in full by the helper; only the store and the time are replaced below.
    dbtest::Sale sale = dbtest::makeSale(orderId, 2);
    // The time is written in UTC, while the dashboard's days are local ones; the time zone set in
    // main() decides which day the sale falls on.
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    for (Json *record : {&sale.order, &sale.payment}) {
        (*record)["brand_id"] = kStore;
        (*record)["created_at"] = now;
    }
    // The upload payload spells the store key differently from the order and payment records, so
    // it is set on its own.
    sale.sync["brandId"] = kStore;
    // Saving through the repository stores the sale and queues its upload the way a payment does,
    // rather than writing rows by hand.
    app::PaymentRepository repository(DatabaseHelper::instance());
    testing::await(repository.savePaymentToLocal(sale.items, sale.order, sale.payment, sale.sync));
}

} // namespace

// The tests share one database, server and session. Where earlier sales may already be counted, a
// test compares with a value read beforehand instead of a fixed total.
class TestDashboard : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // Members are destroyed in reverse order, so the server goes first, then this database, and
    // the preferences folder last.
    std::unique_ptr<dbtest::DatabaseFolder> _database;
    std::unique_ptr<devserver::DevServer> _server;

private slots:
    // The order matters: the preferences are pointed at a scratch file and the database is opened
    // before sign-in, and the server must run before its address can be put into the environment
    // and signed in to.
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _database = std::make_unique<dbtest::DatabaseFolder>();
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QString::fromStdString(kStore)));
    }

    // Both ends are included in a period, and they are dates with no time of day.
    void periodsAreWholeCalendarDays_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QDate march3(2025, 3, 3);
        QTest::newRow("today") << "today" << march3 << "2025-03-03" << "2025-03-03";
        QTest::newRow("yesterday") << "yesterday" << march3 << "2025-03-02" << "2025-03-02";
        // Today counts as one of the seven, so the start is 6 days back: 3 March less 6 is 25
        // February. The 30 day period likewise goes back 29 days, to 2 February.
        QTest::newRow("last7days") << "last7days" << march3 << "2025-02-25" << "2025-03-03";
        QTest::newRow("last30days") << "last30days" << march3 << "2025-02-02" << "2025-03-03";
        // The month runs to its last day even though today is the 3rd, so the end may lie in the
        // future.
        QTest::newRow("thisMonth") << "thisMonth" << march3 << "2025-03-01" << "2025-03-31";
        QTest::newRow("lastMonth") << "lastMonth" << march3 << "2025-02-01" << "2025-02-28";
        QTest::newRow("lastMonth in January") << "lastMonth" << QDate(2024, 1, 15) << "2023-12-01" << "2023-12-31";
        QTest::newRow("leap February") << "thisMonth" << QDate(2024, 2, 10) << "2024-02-01" << "2024-02-29";
        QTest::newRow("yesterday on the 1st") << "yesterday" << QDate(2025, 3, 1) << "2025-02-28" << "2025-02-28";
        // A custom period with no range chosen falls back to the same dates as the last 30 days.
        QTest::newRow("custom without range") << "custom" << march3 << "2025-02-02" << "2025-03-03";
    }
    void periodsAreWholeCalendarDays()
    {
        QFETCH(QString, period);
        QFETCH(QDate, today);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // Today is passed in, so the expected dates do not depend on when the test runs.
        const rules::QueryDates dates = rules::datesFor(period, std::nullopt, today);
        QCOMPARE(dates.start, start);
        QCOMPARE(dates.end, end);
    }

    void customRangesAndTheirLabels()
    {
        // The range ends at 23:59:59 of the same day; only its dates reach the URL, so start and
        // end come out equal.
        const app::DateTimeRange oneDay{QDateTime(QDate(2025, 5, 5), QTime(0, 0)), QDateTime(QDate(2025, 5, 5), QTime(23, 59, 59))};
        const rules::QueryDates dates = rules::datesFor(QStringLiteral("custom"), oneDay, QDate(2025, 6, 1));
        QCOMPARE(rules::dashboardUrl(QStringLiteral("http://h"), dates),
                 QStringLiteral("http://h/dashboard?start_date=2025-05-05&end_date=2025-05-05"));
        // A single day shows the Buddhist year in two digits: 2025 + 543 = 2568, hence 68. A span
        // of days leaves the year out.
        QCOMPARE(rules::formatDateShort(QStringLiteral("custom"), oneDay), QStringLiteral("5 พ.ค. 68"));
        const app::DateTimeRange span{QDateTime(QDate(2025, 4, 28), QTime(0, 0)), QDateTime(QDate(2025, 5, 5), QTime(23, 59, 59))};
        QCOMPARE(rules::formatDateShort(QStringLiteral("custom"), span), QStringLiteral("28 เม.ย. - 5 พ.ค."));
        QCOMPARE(rules::formatDateShort(QStringLiteral("custom"), std::nullopt), QStringLiteral("ช่วงเวลานี้"));
        // A range left over from an earlier choice is ignored unless the period is custom.
        QCOMPARE(rules::formatDateShort(QStringLiteral("lastMonth"), span), QStringLiteral("เดือนที่แล้ว"));
        QCOMPARE(rules::formatDateFriendly(QStringLiteral("2025-03-05")), QStringLiteral("5 มี.ค. 2568"));
        // In Bangkok this moment is already 03:00 on 5 March, yet the label keeps the date as
        // written.
        QCOMPARE(rules::formatDateFriendly(QStringLiteral("2025-03-04T20:00:00Z")), QStringLiteral("4 มี.ค. 2568")); // its UTC day
        // Text that is no date comes back unchanged, which matters for the chart labels made of
        // key names.
        QCOMPARE(rules::formatDateFriendly(QStringLiteral("Keys: a, b")), QStringLiteral("Keys: a, b"));
        QCOMPARE(rules::formatDateFriendly(QString()), QString());
    }

    void pendingSalesCountOnlyThisStore()
    {
        // The first row names another store and is left out. The second names this store inside
        // the order, and the third cannot be read; an unreadable row counts, so that a waiting
        // sale is not hidden.
        const QList<Json> rows{
            {{"payload", Json{{"brandId", "other-store"}}.dump()}},
            {{"payload", Json{{"newOrderData", {{"brand_id", kStore}}}}.dump()}},
            {{"payload", "not json {"}},
        };
        QCOMPARE(rules::countPendingSales(rows, QString::fromStdString(kStore)), 2);
        // A payload that is no text, or names no store, counts too.
        QCOMPARE(rules::countPendingSales({{{"payload", 7}}, {{"payload", "{}"}}}, QString::fromStdString(kStore)), 2);
    }

    void chartSelection_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("index"); // -1: nothing chosen
        // Three points over a width of 200 sit at 0, 100 and 200, so the choice changes at 50 and
        // at 150. A tie goes to the right.
        QTest::newRow("exactly halfway picks the right") << 3 << 50.0 << 1;
        QTest::newRow("just before halfway") << 3 << 49.9 << 0;
        QTest::newRow("halfway between 1 and 2") << 3 << 150.0 << 2;
        // Outside the chart the nearest end is chosen.
        QTest::newRow("left of the chart") << 3 << -40.0 << 0;
        QTest::newRow("right of the chart") << 3 << 900.0 << 2;
        // One point gives no choice at all, the same as none.
        QTest::newRow("one point") << 1 << 10.0 << -1;
        QTest::newRow("no points") << 0 << 10.0 << -1;
    }
    void chartSelection()
    {
        QFETCH(int, count);
        QFETCH(double, x);
        QFETCH(int, index);
        // The width is fixed at 200 and -1 stands for the empty result.
        QCOMPARE(rules::chartSelectionIndex(count, x, 200.0).value_or(-1), index);
    }

    void numberFormats_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shortLabel");
        // 1.65 has no exact binary form and is stored slightly below, so one decimal gives 1.6 and
        // not 1.7.
        QTest::newRow("1650 as printf rounds") << 1650.0 << "1.6k";
        QTest::newRow("1500") << 1500.0 << "1.5k";
        QTest::newRow("1000") << 1000.0 << "1.0k";
        // Below 1000 the fraction is cut off, not rounded: 950.8 shows as 950.
        QTest::newRow("below 1000 whole part") << 950.8 << "950";
        QTest::newRow("0") << 0.0 << "0";
    }
    void numberFormats()
    {
        QFETCH(double, amount);
        QFETCH(QString, shortLabel);
        QCOMPARE(rules::formatShortLabel(amount), shortLabel);
    }

    void countsAndAmountsReadThroughText()
    {
        QCOMPARE(rules::formatNumber(1234), QStringLiteral("1,234"));
        QCOMPARE(rules::formatNumber(0), QStringLiteral("0"));
        QCOMPARE(rules::countOf(Json("3.0")), 3);
        QCOMPARE(rules::countOf(Json(3.0)), 3);
        QCOMPARE(rules::countOf(Json("12")), 12);
        // A count with a fraction is no count and reads as 0, while 3.0 is accepted as 3.
        QCOMPARE(rules::countOf(Json(2.5)), 0);
        QCOMPARE(rules::countOf(Json("abc")), 0);
        QCOMPARE(rules::countOf(Json()), 0);
        QCOMPARE(rules::amountOf(Json("1250.5")), 1250.5);
        QCOMPARE(rules::amountOf(Json("x")), 0.0);

        // Figures arrive as text or numbers. With the subtotal unreadable it is worked out as 1070
        // - 70 = 1000, and the average bill is 1070 / 4 = 267.5.
        const rules::SummaryFigures vat = rules::summaryFigures(
            {{"totalRevenue", "1070"}, {"totalOrders", "4.0"}, {"vat_amount", 70}, {"subtotalBeforeVat", "oops"}});
        QCOMPARE(vat.orders, 4);
        QCOMPARE(vat.vat, 70.0);
        QCOMPARE(vat.subtotal, 1000.0); // unreadable subtotal: revenue less VAT
        QCOMPARE(vat.perBill, 267.5);
        // No orders gives an average of 0 instead of a division by zero. With neither VAT nor
        // subtotal in the summary the subtotal stays 0 and is not filled with the revenue of 500.
        const rules::SummaryFigures none = rules::summaryFigures({{"totalRevenue", 500}, {"totalOrders", 0}});
        QCOMPARE(none.perBill, 0.0);
        QCOMPARE(none.subtotal, 0.0);
    }

    void paymentSharesAndReports()
    {
        // The text "600" is added as a number, making a total of 900, of which 300 is 33.3%.
        const QList<Json> payments{{{"method", "cash"}, {"revenue", 300}}, {{"method", "PromptPay"}, {"revenue", "600"}}};
        const double total = rules::totalRevenue(payments);
        QCOMPARE(rules::shareText(300, total), QStringLiteral("33.3%"));
        QCOMPARE(rules::shareText(600, total), QStringLiteral("66.7%"));
        QCOMPARE(rules::shareText(0, 0), QStringLiteral("0.0%"));
        QCOMPARE(rules::paymentMethodOf(payments[1]).label, QStringLiteral("พร้อมเพย์ (PromptPay)"));
        // A missing method is labelled OTHER; one with no label of its own, such as card, is shown
        // in capitals.
        QCOMPARE(rules::paymentMethodOf(Json::object()).label, QStringLiteral("OTHER"));
        QCOMPARE(rules::paymentMethodOf({{"method", "card"}}).label, QStringLiteral("CARD"));

        // Sorted from the largest revenue, so the rows come out as 400, 200, 100. The type is
        // matched without regard to case.
        const QList<Json> tables = rules::sortedByRevenue(
            {{{"table", "2"}, {"type", "dine_in"}, {"revenue", 100}}, {{"revenue", 400}}, {{"type", "TakeAway"}, {"revenue", 200}}});
        QCOMPARE(rules::tableTitle(tables[0]), QStringLiteral("ซื้อกลับบ้าน")); // no type counts as takeaway
        QVERIFY(rules::isTakeaway(tables[1]));
        QCOMPARE(rules::tableTitle(tables[2]), QStringLiteral("โต๊ะ 2"));
        QCOMPARE(rules::tableTitle({{"type", "dine_in"}}), QStringLiteral("โต๊ะ Walk-in"));
        QCOMPARE(rules::cashierInitial(QString()), QStringLiteral("P"));
        QCOMPARE(rules::cashierInitial(QStringLiteral("somchai")), QStringLiteral("S"));

        QCOMPARE(rules::hourlyToastText({{"hour", 9}, {"revenue", 1250}, {"orders", 5}}),
                 QStringLiteral("09:00 น. | ยอดขาย: ฿1,250 (5 บิล)"));
        // The largest hour fills the full 110. A revenue of 100 out of 3000 would be about 3.7, so
        // it is raised to the minimum of 4, which an hour without sales gets too.
        QCOMPARE(rules::hourlyBarHeight(3000, 3000), 110.0);
        QCOMPARE(rules::hourlyBarHeight(100, 3000), 4.0);
        QCOMPARE(rules::hourlyBarHeight(0, 0), 4.0);
    }

    void repliesThatFailAndRepliesThatAreEmpty()
    {
        // The status decides first: the body is valid JSON here, but the failure names the code.
        QCOMPARE(rules::parseDashboardReply(reply(500, "{}")).failure, QStringLiteral("Exception: API Error: 500"));
        QCOMPARE(rules::parseDashboardReply(reply(200, "{\"success\":false,\"error\":\"ปิดปรับปรุง\"}")).failure,
                 QStringLiteral("Exception: ปิดปรับปรุง"));
        QCOMPARE(rules::parseDashboardReply(reply(200, "{\"success\":false}")).failure, QStringLiteral("Exception"));
        QVERIFY(!rules::parseDashboardReply(reply(200, "<html>")).ok);
        // A part of the wrong shape fails the whole reply: a list where an object belongs here,
        // and an object where a list belongs on the next line.
        QVERIFY(!rules::parseDashboardReply(reply(200, "{\"success\":true,\"data\":{\"summary\":[]}}")).ok);
        QVERIFY(!rules::parseDashboardReply(reply(200, "{\"success\":true,\"data\":{\"topProducts\":{}}}")).ok);
        // Parts that are absent are not an error; they read as empty, so a store without sales
        // still loads.
        const rules::DashboardReply empty = rules::parseDashboardReply(reply(200, "{\"success\":true,\"data\":{}}"));
        QVERIFY(empty.ok);
        QVERIFY(empty.data.summary.is_object() && empty.data.summary.empty());
        QVERIFY(empty.data.chartData.isEmpty() && empty.data.cashierStats.isEmpty());
    }

    void theChartDrawsOnlyRealSales()
    {
        // No points: no invented series, and nothing drawn.
        QVERIFY(rules::chartSeries({}).values.isEmpty());
        QImage blank(200, 160, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        QImage drawn = blank;
        {
            // The inner scope ends the painter before the image is compared, as a painter must not
            // stay active on an image that is being read.
            QPainter painter(&drawn);
            app::SmoothLineChartPainter({}, std::nullopt).paint(painter, QSizeF(200, 160));
        }
        QCOMPARE(drawn, blank);

        // The date is looked for under three names. The last row has none of them, so its label
        // lists the keys it does have, and its value is 0.
        const rules::ChartSeries series = rules::chartSeries(
            {{{"report_date", "2025-03-01"}, {"total_revenue", "0"}}, {{"date", "2025-03-02"}, {"total_revenue", 2200}},
             {{"created_at", "2025-03-03T05:00:00Z"}, {"total_revenue", 1100}}, {{"x", 1}}});
        QCOMPARE(series.values, (QList<double>{0, 2200, 1100, 0}));
        QCOMPARE(series.labels.last(), QStringLiteral("Keys: x"));
        // Points sit by value: the largest 20 px below the top, 0 on the bottom edge.
        const QList<QPointF> points = app::SmoothLineChartPainter(series.values, 1).points(QSizeF(300, 160));
        // Four points over 300 lie 100 apart. The height in use is 160 - 20 = 140, so 1100 out of
        // 2200 rises 70 and lands at 90.
        QCOMPARE(points[0], QPointF(0, 160));
        QCOMPARE(points[1], QPointF(100, 20));
        QCOMPARE(points[2], QPointF(200, 90));
        // With nothing but zeros the scale is 1, so that dividing by it stays possible.
        QCOMPARE(app::SmoothLineChartPainter({0, 0}, std::nullopt).scaleMax(), 1.0);
        // The dates under the chart are the points' own.
        QCOMPARE(rules::chartAxisLabels(series.labels.mid(0, 3)),
                 (QStringList{QStringLiteral("1 มี.ค."), QStringLiteral("2 มี.ค."), QStringLiteral("3 มี.ค.")}));
        QCOMPARE(rules::chartAxisLabels({QStringLiteral("2025-03-09")}), QStringList{QStringLiteral("9 มี.ค.")});
    }

    void anUploadReportsItsProgressThenReloads()
    {
        for (int i = 0; i < 4; ++i)
            queueSaleNow("upload-" + std::to_string(i));
        app::DashboardState state;
        testing::await(state.checkOfflineData());
        // An exact count, which holds only because the queue was empty before this test.
        QCOMPARE(state.pendingSyncCount, 4);
        QVERIFY(state.syncModalShown);
        // Earlier tests may have loaded the dashboard already, so the reload is measured as a
        // difference.
        const qsizetype loadsBefore = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/dashboard")).size();

        QList<double> shown;
        testing::await(state.handleSyncNow([&shown](int done, int total) { shown << rules::syncFraction(done, total); }));
        // Progress is reported once before the first row and once after each of the four, in steps
        // of a quarter.
        QCOMPARE(shown, (QList<double>{0, 0.25, 0.5, 0.75, 1}));
        QCOMPARE(state.pendingSyncCount, 0);
        QVERIFY(!state.isSyncing);
        // One reload for the whole upload, not one per row.
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/dashboard")).size(), loadsBefore + 1);
        QVERIFY(!state.hasFailed());
    }

    void aRefusedRowKeepsThePromptOpenThenASuccessClosesIt()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        // The modal and the toast need an overlay to appear on; the window owns it as its parent.
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        queueSaleNow("refused-once");
        app::DashboardState state;
        testing::await(state.checkOfflineData());
        QCOMPARE(state.pendingSyncCount, 1);

        // Becomes null by itself when the dialog is deleted, so it can be waited on without
        // dangling.
        QPointer<app::OfflineSyncDialog> dialog;
        app::ResponsiveModalOptions options;
        options.barrierDismissible = false;
        // The task is kept, not awaited, because it finishes only when the dialog closes, and the
        // test has to click in between.
        QCoro::Task<Json> open = app::showResponsiveModal(
            [&state, &dialog] { return dialog = new app::OfflineSyncDialog(&state); }, &window, 420, options);
        QTRY_VERIFY(dialog);

        // The refusal answers the first upload only; the second click reaches the server's usual
        // handling and succeeds.
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"),
                        devserver::Reply::json({{"success", false}, {"error", {{"code", "REJECTED"}}}}, 400));
        QTest::mouseClick(dialog->syncButton(), Qt::LeftButton);
        QTRY_VERIFY(app::AppToast::current() && app::AppToast::current()->message() == rules::kSyncFailed);
        QTRY_VERIFY(!dialog->isSyncing());
        // Both buttons must work again after a refusal, or the user could neither retry nor leave.
        QVERIFY(dialog->syncButton()->isEnabled() && dialog->skipButton()->isEnabled());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("OfflineSyncMessage"))->text().contains(QStringLiteral("1 รายการ")));
        QCOMPARE(state.pendingSyncCount, 1);

        QTest::mouseClick(dialog->syncButton(), Qt::LeftButton);
        // Waits for the dialog to close by itself after the successful upload; closing gives no
        // result, hence null.
        const Json closedWith = testing::await(std::move(open));
        QVERIFY(closedWith.is_null());
        QCOMPARE(state.pendingSyncCount, 0);
        // The window, and the overlay with it, is destroyed at the end of this test, so the global
        // pointer is cleared first.
        app::AppOverlay::setRoot(nullptr);
    }

    void aSaleSyncedFromTheTillCountsInTodaysRevenue()
    {
        app::DashboardState state;
        state.selectedPeriod = QStringLiteral("today");
        testing::await(state.fetchDashboardData());
        QVERIFY2(!state.hasFailed(), qPrintable(state.errorMessage));
        // Sales uploaded by earlier tests may be in today's figures, so the values are read before
        // the new sale.
        const double before = rules::summaryFigures(state.data.summary).revenue;
        const qint64 ordersBefore = rules::summaryFigures(state.data.summary).orders;

        queueSaleNow("till-today");
        testing::await(state.checkOfflineData());
        // The upload reloads the dashboard itself, so the figures below are new without another
        // fetch. An empty progress callback is allowed.
        testing::await(state.handleSyncNow({}));
        const rules::SummaryFigures after = rules::summaryFigures(state.data.summary);
        QCOMPARE(after.revenue, before + 145);
        QCOMPARE(after.orders, ordersBefore + 1);
        const QList<Json> &chart = state.data.chartData;
        // The period is one day, so the chart has a single point, dated with the local day.
        QCOMPARE(chart.size(), 1);
        QCOMPARE(QString::fromStdString(chart.first()["report_date"].get<std::string>()), QDate::currentDate().toString(Qt::ISODate));
    }

    void aFailedLoadSaysSoAndTheNextLoadStartsOver()
    {
        app::DashboardState state;
        // Scripted for one request, so the second load below gets the server's normal reply.
        _server->script(QStringLiteral("GET"), QStringLiteral("/dashboard"), devserver::Reply::error(500, "down"));
        testing::await(state.fetchDashboardData());
        QCOMPARE(state.errorMessage, rules::kLoadFailedPrefix + QStringLiteral("Exception: API Error: 500"));
        QVERIFY(!state.isLoading);
        testing::await(state.fetchDashboardData());
        // A successful load also clears the message of the failed one.
        QVERIFY(!state.hasFailed());
        const auto requests = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/dashboard"));
        QVERIFY(requests.last().bearerToken().size() > 10);
    }
};

// Written out instead of using the test macro, because the time zone has to be set before the
// application and any date exist.
int main(int argc, char **argv)
{
    qputenv("TZ", "Asia/Bangkok");
    // Makes the C library take up the new zone, so that local days follow Bangkok on any machine.
    tzset();
    // Widgets are drawn without a screen unless the environment already names a platform.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    TestDashboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dashboard.moc"
