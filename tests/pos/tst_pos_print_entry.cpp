// The sales screen's prints: one at a time, a long job handed to the failure dialog with its result still
// to come (and later prints refused until it ends), and the kitchen ticket of what is on screen.
#include "app/core/manual_scheduler.h"
#include "app/printing/print_loading_overlay.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QDateTime>

using app::PrintJob;
using app::PrintResult;
using app::pos::PosScreenState;

namespace {

// What the printer was given; each job waits for `gate` as it was when the job began.
struct PrintLog {
    QList<Json> jobs;
    PrintResult gate = PrintResult::ready(true);
};

QCoro::Task<bool> gatedPrint(PrintLog *log, Json receipt)
{
    log->jobs << receipt;
    const PrintResult gate = log->gate;
    co_return co_await gate.wait();
}

class PrintingView : public posfixture::ScriptedView {
public:
    struct Failure {
        QString title;
        bool pending; // handed a result still to come
    };
    QList<Failure> failures;

    QCoro::Task<> showPrinterFailure(QString, PrintJob, QString title, std::optional<PrintResult> pending) override
    {
        failures << Failure{title, pending && !pending->isFinished()};
        co_return;
    }
};

// The kitchen-print button, or the completed-receipt dialog's reprint (which asks for success notices).
QCoro::Task<> press(PosScreenState *state, bool kitchen, std::shared_ptr<Json> receipt)
{
    if (kitchen)
        co_await state->_printCurrentKitchenOrder();
    else
        co_await state->_printReceiptFromPos(receipt, true);
}

const QString kBusy = QStringLiteral("กำลังพิมพ์อยู่ กรุณารอสักครู่");

Json cartLine(const char *name, bool cancelled = false)
{
    return Json{{"order_item_id", name}, {"id", "1"}, {"product_id", "1"}, {"name", name}, {"product_name", name},
                {"price", 40}, {"qty", 1}, {"quantity", 1}, {"variant", "normal"},
                {"status", cancelled ? "cancelled" : "active"}};
}

} // namespace

class TestPosPrintEntry : public QObject {
    Q_OBJECT
    posfixture::StateFixture _fixture;
    PrintLog _log;
    app::pos::PaymentSeams _realSeams;
    std::unique_ptr<app::ManualScheduler> _clock;

private slots:
    void initTestCase()
    {
        _fixture.initTestCase();
        _realSeams = PosScreenState::paymentSeams();
    }
    void init()
    {
        _fixture.init();
        _log = PrintLog();
        PosScreenState::paymentSeams().print = [this](Json receipt, QString) { return gatedPrint(&_log, receipt); };
    }
    void cleanup()
    {
        _log.gate.complete(true); // a job a failed case left waiting ends here
        app::Scheduler::setCurrent(nullptr);
        _clock.reset();
        PosScreenState::paymentSeams() = _realSeams;
        _fixture.cleanup();
    }

    // A second press while a job runs starts no job; only a caller that asked for success notices is told
    // why, in the red top notice.
    void aSecondPressStartsNoJob_data()
    {
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<QStringList>("banners");
        QTest::addColumn<QString>("toast");
        QTest::newRow("kitchen button twice") << true << QStringList() << QStringLiteral("พิมพ์ออเดอร์ครัวสำเร็จ");
        QTest::newRow("reprint twice") << false << QStringList{kBusy} << QStringLiteral("พิมพ์ใบเสร็จสำเร็จ");
    }
    void aSecondPressStartsNoJob()
    {
        QFETCH(bool, kitchen);
        QFETCH(QStringList, banners);
        QFETCH(QString, toast);
        PrintingView view;
        auto state = _fixture.start(&view);
        state->_cartItems = Json::array({cartLine("ชาเย็น")});
        const auto receipt = std::make_shared<Json>(Json{{"order_id", "o1"}, {"items", Json::array()}});
        _log.gate = PrintResult();
        QCoro::Task<> first = press(state.get(), kitchen, receipt);
        QCOMPARE(_log.jobs.size(), 1);
        testing::await(press(state.get(), kitchen, receipt));
        QCOMPARE(_log.jobs.size(), 1);
        QCOMPARE(view.banners, banners);
        QVERIFY(view.toasts.isEmpty());
        _log.gate.complete(true);
        testing::await(std::move(first));
        QCOMPARE(view.toasts, QStringList{toast});
        QVERIFY(view.failures.isEmpty());
        QVERIFY(!state->_isPrinting);
    }

    // A job that fails opens the failure dialog with the title of what it printed; one still running when
    // the overlay's wait ends opens it with the result still to come, and until that result arrives every
    // print is refused.
    void aFailedOrLongJobOpensTheFailureDialog_data()
    {
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<bool>("stillRunning");
        QTest::addColumn<QString>("title");
        const QString receiptTitle = QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ");
        const QString kitchenTitle = QStringLiteral("พิมพ์ออเดอร์ครัวไม่สำเร็จ");
        QTest::newRow("receipt the printer refused") << false << false << receiptTitle;
        QTest::newRow("kitchen ticket the printer refused") << true << false << kitchenTitle;
        QTest::newRow("receipt still printing after the wait") << false << true << receiptTitle;
        QTest::newRow("kitchen ticket still printing after the wait") << true << true << kitchenTitle;
    }
    void aFailedOrLongJobOpensTheFailureDialog()
    {
        QFETCH(bool, kitchen);
        QFETCH(bool, stillRunning);
        QFETCH(QString, title);
        PrintingView view;
        auto state = _fixture.start(&view);
        _clock = std::make_unique<app::ManualScheduler>();
        app::Scheduler::setCurrent(_clock.get());
        const auto receipt = std::make_shared<Json>(Json{{"order_id", "o1"}, {"items", Json::array()}});
        if (kitchen)
            (*receipt)["is_kitchen_ticket"] = true;
        _log.gate = stillRunning ? PrintResult() : PrintResult::ready(false);
        QCoro::Task<bool> printing = state->_printReceiptFromPos(receipt);
        QCOMPARE(_log.jobs.size(), 1);
        if (stillRunning) {
            QVERIFY(view.failures.isEmpty());
            _clock->advance(app::PrintLoadingOverlay::kWaitMs);
        }
        QVERIFY(!testing::await(std::move(printing)));
        QCOMPARE(view.failures.size(), 1);
        QCOMPARE(view.failures[0].title, title);
        QCOMPARE(view.failures[0].pending, stillRunning);
        QCOMPARE(state->_isPrinting, stillRunning);
        if (stillRunning) {
            QVERIFY(!testing::await(state->_printReceiptFromPos(receipt, true)));
            QCOMPARE(view.banners, QStringList{kBusy});
            QCOMPARE(_log.jobs.size(), 1);
            _log.gate.complete(true);
            QTRY_VERIFY(!state->_isPrinting);
        }
        _log.gate = PrintResult::ready(true);
        QVERIFY(testing::await(state->_printReceiptFromPos(receipt)));
        QCOMPARE(_log.jobs.size(), 2);
    }

    // The kitchen ticket names the order on screen: a table group by its orders, a walk-in cart by its draft
    // order, else by the time; cancelled lines are left out, and a ticket without lines is not printed.
    void theKitchenTicketNamesItsOrder_data()
    {
        QTest::addColumn<Json>("table");
        QTest::addColumn<QString>("walkInId");
        QTest::addColumn<QString>("orderId"); // "now": the time in milliseconds
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("lines");
        const Json items = Json::array({cartLine("ชาเย็น"), cartLine("กาแฟ", true), cartLine("โกโก้")});
        QTest::newRow("table group of two orders")
            << Json{{"id", "table-group-table:7"}, {"table_label", "โต๊ะ 7"},
                    {"_source_order_ids", Json::array({"order-a", "order-b"})}, {"order_items", items}}
            << QString() << QStringLiteral("order-a, order-b") << QStringLiteral("โต๊ะ 7") << 2;
        QTest::newRow("table order of its own, no label")
            << Json{{"id", "order-c"}, {"order_items", items}} << QString() << QStringLiteral("order-c")
            << QStringLiteral("Walk-in") << 2;
        QTest::newRow("walk-in cart with its draft order") << Json() << QStringLiteral("walk-in-1")
                                                           << QStringLiteral("walk-in-1") << QStringLiteral("Walk-in") << 2;
        QTest::newRow("walk-in cart without one") << Json() << QString() << QStringLiteral("now")
                                                  << QStringLiteral("Walk-in") << 2;
        QTest::newRow("table group whose lines are all cancelled")
            << Json{{"id", "order-d"}, {"table_label", "โต๊ะ 2"},
                    {"order_items", Json::array({cartLine("กาแฟ", true)})}}
            << QString() << QString() << QString() << 0;
    }
    void theKitchenTicketNamesItsOrder()
    {
        QFETCH(Json, table);
        QFETCH(QString, walkInId);
        QFETCH(QString, orderId);
        QFETCH(QString, label);
        QFETCH(int, lines);
        PrintingView view;
        auto state = _fixture.start(&view);
        state->_selectedTableOrder = table;
        state->_cartItems = Json::array({cartLine("ชาเย็น"), cartLine("กาแฟ", true), cartLine("โกโก้")});
        if (!walkInId.isEmpty())
            state->_walkInOrderId = walkInId;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        testing::await(state->_printCurrentKitchenOrder());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        if (lines == 0) {
            QVERIFY(_log.jobs.isEmpty());
            QVERIFY(view.toasts.isEmpty() && view.banners.isEmpty() && view.failures.isEmpty());
            return;
        }
        QCOMPARE(_log.jobs.size(), 1);
        const Json &ticket = _log.jobs[0];
        const QString printedId = QString::fromStdString(ticket["order_id"].get<std::string>());
        if (orderId == QLatin1String("now")) {
            bool number = false;
            const qint64 ms = printedId.toLongLong(&number);
            QVERIFY2(number && ms >= before && ms <= after, qPrintable(printedId));
        } else {
            QCOMPARE(printedId, orderId);
        }
        QCOMPARE(QString::fromStdString(ticket["table_label"].get<std::string>()), label);
        QCOMPARE(int(ticket["items"].size()), lines);
        QCOMPARE(ticket["is_kitchen_ticket"], Json(true));
        QCOMPARE(view.toasts, QStringList{QStringLiteral("พิมพ์ออเดอร์ครัวสำเร็จ")});
    }
};

PLATTERA_TEST_MAIN(TestPosPrintEntry)
#include "tst_pos_print_entry.moc"
