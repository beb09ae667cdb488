// The automatic kitchen print queue: queuing from push messages and from the sales screen, once per order,
// the caps, retries of a printer that is off, a print that outlives the limit, the write-back merge and
// the store the terminal is signed in to.
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/printing/auto_print_service.h"
#include "app/printing/print_result.h"
#include "tests/printing/print_test_env.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::AutoPrintService;
using app::PreferencesStore;
using Entry = AutoPrintService::PrintQueueEntry;

namespace {

// The service is started for kStore in init(); kOther stands for a store this terminal is not
// signed in to.
const QString kStore = QStringLiteral("store-a");
const QString kOther = QStringLiteral("store-b");

// Records every ticket; answers with `result`, or waits for `gate` when one is set.
struct RecordingPrinter {
    // Grows as soon as a print begins, whatever its outcome, so its size counts attempts.
    QList<std::pair<QString, Json>> printed;
    bool result = true;
    // When set, it decides the outcome in place of `result`, and the print stays open until the
    // test completes it.
    std::optional<app::PrintResult> gate;
    // Runs in the middle of a print, which lets a test change the queue while the service is busy.
    std::function<void()> whilePrinting;
};

// recordPrint is a free function without state of its own, so it finds the current test's printer
// here. init() sets it before the service starts.
RecordingPrinter *g_printer = nullptr;

QCoro::Task<bool> recordPrint(Json ticket, QString brandId)
{
    RecordingPrinter *printer = g_printer;
    printer->printed.append({brandId, ticket});
    if (printer->whilePrinting)
        printer->whilePrinting();
    if (printer->gate) {
        // The coroutine keeps its own handle on the gate while it is suspended.
        const app::PrintResult gate = *printer->gate;
        co_return co_await gate.wait();
    }
    co_return printer->result;
}

// Builds the data of a push message. A null orderId leaves the key out altogether. The default
// items differ on purpose: one has "name" and "qty", the other "product_name" and no quantity, so
// both spellings are exercised.
Json message(const char *orderId, const Json &items = Json::parse("[{\"name\":\"ข้าวผัด\",\"qty\":2},{\"product_name\":\"ชาเย็น\"}]"))
{
    Json order = {{"items", items}, {"table_label", "โต๊ะ 3"}};
    if (orderId)
        order["order_id"] = orderId;
    return {{"type", "NEW_ORDER"}, {"brandId", kStore.toStdString()}, {"orderData", order.dump()}};
}

// The smallest ticket the sales screen could hand over: an id, one item and the kitchen flag.
Json ticket(const QString &id)
{
    return {{"order_id", id.toStdString()}, {"items", Json::array({{{"product_name", "x"}}})}, {"is_kitchen_ticket", true}};
}

// Keeps the stored order, which is newest first, so tests can compare position as well as content.
QStringList queuedIds(const QString &store = kStore)
{
    QStringList ids;
    for (const Entry &entry : AutoPrintService::_loadQueue(store))
        ids << entry.id;
    return ids;
}

} // namespace

// Drives the service with a scripted printer and a clock that moves only when a test advances it.
// The service is a singleton, so init() and cleanup() have to put it back to a known state around
// every test.
class TestAutoPrintService : public QObject {
    Q_OBJECT
    printing_test::Environment _env;
    std::unique_ptr<app::ManualScheduler> _clock;
    RecordingPrinter _printer;
    AutoPrintService &_service = AutoPrintService::instance();

private slots:
    void init()
    {
        // Preferences hold the queue and the printed list, so clearing them forgets the orders of
        // the test before.
        _env.reset();
        _printer = RecordingPrinter{};
        g_printer = &_printer;
        _clock = std::make_unique<app::ManualScheduler>();
        // The manual clock must be current before start(), so the service's timer runs on it and
        // not on real time.
        app::Scheduler::setCurrent(_clock.get());
        _service.setPrintFunction(&recordPrint);
        _service.start(kStore);
    }
    void cleanup()
    {
        // Stopped while its scheduler still exists; only then is the clock taken away and
        // destroyed.
        _service.stop();
        app::Scheduler::setCurrent(nullptr);
        _clock.reset();
    }

    void pushMessageQueuesAndPrintsTicket()
    {
        // Awaiting the message covers the print too: the ticket is already recorded when this
        // returns.
        testing::await(_service.handleMessageData(message("o-1")));
        QCOMPARE(_printer.printed.size(), 1);
        const auto &[brand, printed] = _printer.printed[0];
        QCOMPARE(brand, kStore);
        QCOMPARE(printed["order_id"], Json("o-1"));
        QCOMPARE(printed["table_label"], Json("โต๊ะ 3"));
        // No brand settings are cached after the reset, so the ticket carries the default store
        // name.
        QCOMPARE(printed["brand_name"], Json("ร้านของคุณ"));
        QCOMPARE(printed["is_kitchen_ticket"], Json(true));
        QCOMPARE(printed["items"].size(), std::size_t(2));
        QCOMPARE(printed["items"][0]["product_name"], Json("ข้าวผัด"));
        // "qty" 2 becomes "quantity" 2, and the item that names no quantity gets 1.
        QCOMPARE(printed["items"][0]["quantity"], Json(2));
        QCOMPARE(printed["items"][1]["quantity"], Json(1));
        QVERIFY(queuedIds().isEmpty());
        QVERIFY(_service.isOrderHandled(kStore, QStringLiteral("o-1")));
    }

    void messagesThatQueueNothing_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Apart from its type this message is valid, so the type alone must stop it. The store row
        // below works the same way with the brand id.
        QTest::newRow("another type") << QByteArray("{\"type\":\"ORDER_PAID\",\"brandId\":\"store-a\",\"orderData\":{\"order_id\":\"o\",\"items\":[{\"name\":\"a\"}]}}");
        QTest::newRow("empty items") << QByteArray("{\"type\":\"NEW_ORDER\",\"brandId\":\"store-a\",\"orderData\":{\"order_id\":\"o\",\"items\":[]}}");
        QTest::newRow("order data not JSON") << QByteArray("{\"type\":\"NEW_ORDER\",\"brandId\":\"store-a\",\"orderData\":\"{oops\"}");
        QTest::newRow("another store") << QByteArray("{\"type\":\"NEW_ORDER\",\"brandId\":\"store-b\",\"orderData\":{\"order_id\":\"o\",\"items\":[{\"name\":\"a\"}]}}");
    }
    void messagesThatQueueNothing()
    {
        QFETCH(QByteArray, data);
        testing::await(_service.handleMessageData(Json::parse(data.toStdString())));
        QVERIFY(_printer.printed.isEmpty());
        QVERIFY(queuedIds().isEmpty());
        // The other store's queue is checked as well: a message for it must be dropped, not filed
        // under its name.
        QVERIFY(queuedIds(kOther).isEmpty());
    }

    void anotherStoresQueueStaysUntouched()
    {
        Entry foreign{QStringLiteral("b-1"), kOther, ticket(QStringLiteral("b-1")), QString(), 0};
        // Written straight into the stored queue, because a message for the other store would be
        // refused.
        AutoPrintService::_upsertQueueEntry(foreign);
        testing::await(_service.processPendingQueue());
        QVERIFY(_printer.printed.isEmpty());
        QCOMPARE(queuedIds(kOther), QStringList{QStringLiteral("b-1")});
        // Zero attempts shows the entry was passed over, not tried and failed.
        QCOMPARE(AutoPrintService::_loadQueue(kOther)[0].attempts, 0);
    }

    void sameOrderFromPushAndSalesScreenPrintsOnce()
    {
        testing::await(_service.handleMessageData(message("o-7")));
        // The first message has already printed o-7, so the sales screen's ticket and the repeated
        // message must both be recognised by the order id.
        testing::await(_service.enqueueReceipt(kStore, ticket(QStringLiteral("o-7"))));
        testing::await(_service.handleMessageData(message("o-7")));
        QCOMPARE(_printer.printed.size(), 1);
    }

    void messageWithoutOrderIdIsRecognisedTwice()
    {
        testing::await(_service.handleMessageData(message(nullptr)));
        testing::await(_service.handleMessageData(message(nullptr)));
        QCOMPARE(_printer.printed.size(), 1);
        // Without an id the service makes one up, starting with "msg-". Equal order data must give
        // an equal id, or the repeat would print again.
        QVERIFY(_printer.printed[0].second["order_id"].get<std::string>().starts_with("msg-"));
        // Other order data is another order.
        testing::await(_service.handleMessageData(message(nullptr, Json::parse("[{\"name\":\"อื่น\"}]"))));
        QCOMPARE(_printer.printed.size(), 2);
    }

    void storeNameFromCachedSettings()
    {
        // The name comes from the JSON cached under the store's own key, so it has to be in place
        // before the message arrives.
        PreferencesStore::instance().setString(QStringLiteral("cached_brand_settings_") + kStore,
                                               QStringLiteral("{\"name\":\"ครัวคุณแม่\"}"));
        testing::await(_service.handleMessageData(message("o-2")));
        QCOMPARE(_printer.printed[0].second["brand_name"], Json("ครัวคุณแม่"));
    }

    void switchedOffQueuesNothingAndKeepsQueued()
    {
        PreferencesStore::instance().setBool(QStringLiteral("auto_print_new_order_") + kStore, false);
        // Placed in the queue directly, as an entry left from when printing was still on.
        AutoPrintService::_upsertQueueEntry({QStringLiteral("old"), kStore, ticket(QStringLiteral("old")), QString(), 0});
        testing::await(_service.handleMessageData(message("o-3")));
        // Even an explicit run must leave the entry waiting while the switch is off.
        testing::await(_service.processPendingQueue());
        QVERIFY(_printer.printed.isEmpty());
        QCOMPARE(queuedIds(), QStringList{QStringLiteral("old")});
        PreferencesStore::instance().setBool(QStringLiteral("auto_print_new_order_") + kStore, true);
        testing::await(_service.processPendingQueue());
        // One print, not two: "old" was kept, but o-3 arrived while the switch was off and was
        // never queued.
        QCOMPARE(_printer.printed.size(), 1);
    }

    void queueAndPrintedListsAreCapped()
    {
        // New entries go to the front and the oldest falls off the end: after 81 inserts the queue
        // runs from 81 down to 2.
        for (int i = 1; i <= 81; ++i)
            AutoPrintService::_upsertQueueEntry({QString::number(i), kStore, ticket(QString::number(i)), QString(), 0});
        const QStringList ids = queuedIds();
        QCOMPARE(ids.size(), 80);
        QCOMPARE(ids.first(), QStringLiteral("81"));
        QCOMPARE(ids.last(), QStringLiteral("2"));

        // The printed list drops its oldest in the same way at 160: of 161 ids, 1 is forgotten
        // while 2 and 161 stay known.
        for (int i = 1; i <= 161; ++i)
            AutoPrintService::_markPrinted(kStore, QString::number(i));
        QVERIFY(!AutoPrintService::_isPrinted(kStore, QStringLiteral("1")));
        QVERIFY(AutoPrintService::_isPrinted(kStore, QStringLiteral("2")));
        QVERIFY(AutoPrintService::_isPrinted(kStore, QStringLiteral("161")));
        QCOMPARE(PreferencesStore::instance().getStringList(QStringLiteral("auto_printed_orders_") + kStore)->size(), 160);
    }

    void printerOffKeepsEntryAndCountsAttempts()
    {
        _printer.result = false;
        // The first attempt happens at once, as part of queuing, which is why attempts is already
        // 1 on the next line.
        testing::await(_service.enqueueReceipt(kStore, ticket(QStringLiteral("o-4"))));
        QCOMPARE(AutoPrintService::_loadQueue(kStore)[0].attempts, 1);
        _clock->advance(AutoPrintService::kIntervalMs);
        // Advancing the clock only starts the run; QTRY_ keeps the event loop going until it has
        // finished.
        QTRY_COMPARE(AutoPrintService::_loadQueue(kStore)[0].attempts, 2);
        _printer.result = true;
        _clock->advance(AutoPrintService::kIntervalMs);
        QTRY_VERIFY(queuedIds().isEmpty());
        // Two refusals and one success make three prints. Only the success marks the order as
        // printed and empties the queue.
        QCOMPARE(_printer.printed.size(), 3);
        QVERIFY(AutoPrintService::_isPrinted(kStore, QStringLiteral("o-4")));
    }

    void entryQueuedDuringRunSurvivesWriteBack()
    {
        _printer.result = false;
        // The returned task is not awaited: a QCoro task begins at once, so "late" is queued while
        // "first" is still printing. The check keeps the hook from queuing it a second time.
        _printer.whilePrinting = [] {
            // The sales screen hands over another order while the printer is busy.
            if (!AutoPrintService::instance().isOrderHandled(kStore, QStringLiteral("late")))
                AutoPrintService::instance().enqueueReceipt(kStore, ticket(QStringLiteral("late")));
        };
        testing::await(_service.enqueueReceipt(kStore, ticket(QStringLiteral("first"))));
        // The run began with "first" alone. Writing back that snapshot would lose "late", so its
        // result has to be merged into the queue as it now stands.
        QCOMPARE(queuedIds(), (QStringList{QStringLiteral("late"), QStringLiteral("first")}));
        // Index 0 is "late", the newest: it was kept, but not tried in this run.
        QCOMPARE(AutoPrintService::_loadQueue(kStore)[0].attempts, 0);
    }

    void printOutlivingTheLimitIsNotSentTwice()
    {
        // An open gate holds the print until complete() is called.
        _printer.gate = app::PrintResult();
        // Not awaited yet: the print is already waiting at the gate when the clock jumps past the
        // limit.
        auto run = _service.enqueueReceipt(kStore, ticket(QStringLiteral("slow")));
        _clock->advance(AutoPrintService::kPrintTimeoutMs);
        testing::await(std::move(run));
        // Running out of time counts as one attempt and the entry stays queued, while the print
        // itself is still tracked as running.
        QCOMPARE(AutoPrintService::_loadQueue(kStore)[0].attempts, 1);
        QCOMPARE(_service.runningPrints().size(), 1);

        // Runs meanwhile leave the entry alone: the first job may still come out of the printer.
        _clock->advance(AutoPrintService::kIntervalMs);
        // Waits for the timed run to end; without this the checks below could pass before the run
        // had looked at the entry.
        QTRY_VERIFY(!_service.isProcessing());
        QCOMPARE(_printer.printed.size(), 1);
        QCOMPARE(AutoPrintService::_loadQueue(kStore)[0].attempts, 1);

        // The late answer still counts: the order is marked printed, and the entry leaves the
        // queue without a second job.
        _printer.gate->complete(true);
        QTRY_VERIFY(queuedIds().isEmpty());
        QVERIFY(AutoPrintService::_isPrinted(kStore, QStringLiteral("slow")));
        QVERIFY(_service.runningPrints().isEmpty());
    }

    // A queue the file cannot take is said once (log and notice) while the failure lasts, and its tickets
    // stay queued; once the file can be written the queue lands on disk.
    void aQueueThatCannotBeStoredIsSaidOnce()
    {
        const QString blocked = _env.dir.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked)); // a folder where the file should be
        PreferencesStore::instance().setFilePath(blocked);
        // Static because a Qt message handler is a plain function pointer and its lambda cannot
        // capture. It is cleared by hand, since it outlives one call of the test.
        static QStringList said;
        said.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            said << text;
        });
        const auto count = [](const QString &text) {
            return int(std::count_if(said.cbegin(), said.cend(), [&](const QString &line) { return line.contains(text); }));
        };
        // A refusing printer keeps the tickets queued, so the queue has to be stored again and
        // again.
        _printer.result = false;
        testing::await(_service.enqueueReceipt(kStore, ticket(QStringLiteral("q-1"))));
        testing::await(_service.enqueueReceipt(kStore, ticket(QStringLiteral("q-2"))));
        // A timed run adds a further write to those of the two tickets, and the failure must still
        // be reported once.
        _clock->advance(AutoPrintService::kIntervalMs);
        QTRY_VERIFY(!_service.isProcessing());
        // The usual handler returns before the checks, so their own output is not swallowed.
        qInstallMessageHandler(previous);
        QCOMPARE(count(QStringLiteral("kitchen print queue could not be stored")), 1);
        QCOMPARE(count(QString::fromUtf8(AutoPrintService::kQueueNotStoredMessage)), 1);
        // The preferences in memory still hold both tickets although nothing reached the disk.
        QCOMPARE(queuedIds(), (QStringList{QStringLiteral("q-2"), QStringLiteral("q-1")}));

        QVERIFY(QDir(blocked).removeRecursively());
        // With the folder gone the path can be written, and the next change to the queue carries
        // the earlier tickets along.
        testing::await(_service.enqueueReceipt(kStore, ticket(QStringLiteral("q-3"))));
        QVERIFY(PreferencesStore::instance().flush());
        // Drops what is in memory, so the ids compared next can only come from the file.
        PreferencesStore::instance().reload();
        QCOMPARE(queuedIds(), (QStringList{QStringLiteral("q-3"), QStringLiteral("q-2"), QStringLiteral("q-1")}));
        // Points the preferences back at the environment's own file.
        _env.reset();
    }

    void entriesReadBackAsStored()
    {
        // Uses a non-zero attempt count, so a value lost on the way would not pass for the
        // default.
        const Entry entry{QStringLiteral("o"), kStore, ticket(QStringLiteral("o")), QStringLiteral("2024-01-02T03:04:00"), 3};
        const std::optional<Entry> back = Entry::fromJson(entry.toJson());
        QVERIFY(back);
        QCOMPARE(back->attempts, 3);
        QCOMPARE(back->receiptData, entry.receiptData);
        // A ticket that is not an object makes the whole entry unreadable, as does JSON that is
        // not an object at all.
        QVERIFY(!Entry::fromJson(QStringLiteral("{\"id\":\"x\",\"receiptData\":\"text\"}")));
        QVERIFY(!Entry::fromJson(QStringLiteral("[1]")));
        // A bad attempt count is milder: the entry is kept and counts from 0, so its ticket is not
        // lost.
        QCOMPARE(Entry::fromJson(QStringLiteral("{\"id\":\"x\",\"receiptData\":{},\"attempts\":\"zz\"}"))->attempts, 0);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file.
PLATTERA_TEST_MAIN(TestAutoPrintService)
#include "tst_auto_print_service.moc"
