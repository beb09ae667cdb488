// The print entry: the store's printer settings, the transport the store chose, the job chain, the
// network printer on a loopback port, the Bluetooth channel and the keep-alive.
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/printing/printer_keep_alive_service.h"
#include "app/printing/printer_service.h"
#include "app/printing/windows_printer_service.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using app::PreferencesStore;
using app::PrinterService;
using app::WindowsPrinterService;
using Settings = PrinterService::PrinterSettings;
using Transport = PrinterService::Transport;
using printing_test::ScriptedSpooler;

namespace {

using printing_test::kBrand;
// FakeBluetooth registers and removes its handler under this one name, so both ends refer to the
// same channel.
const QString kBluetoothChannel = QString::fromLatin1(plugins::channels::kBluetoothPrinter);

using printing_test::writeRow;

// Sets only the three destinations and leaves copies, feed and paper at their defaults.
// std::nullopt stands for a destination the store has not configured, which is not the same as an
// empty text.
Settings settings(std::optional<QString> network, std::optional<QString> spooler, std::optional<QString> mac)
{
    Settings s;
    s.networkAddress = std::move(network);
    s.windowsPrinterName = std::move(spooler);
    s.bluetoothAddress = std::move(mac);
    return s;
}

// A Bluetooth printing side for the channel: paired devices, and the blocks written.
struct FakeBluetooth {
    Json devices = Json::array();
    // Read by the handler on each connect, so a test can switch it on after install() without
    // registering again.
    bool failConnect = false;
    // One entry for each writeBytes call, in order, holding the number of bytes in that block.
    // Tests use it to check how a job was cut.
    QList<int> blockSizes;
    // Names of the methods called, lookups and refused connects included. An empty list therefore
    // means that nothing reached the channel at all.
    QStringList calls;

    // The handler captures this, so the object must stay where it is for as long as the handler is
    // registered. Declare it as a local in the test and do not copy or move it after this call.
    void install()
    {
        engine::BinaryMessenger::instance().setMethodHandler(
            kBluetoothChannel, [this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                // Recorded before any branch, so a connect that is about to throw is counted too.
                calls << call.method;
                if (call.method == QLatin1String("getBondedDevices")) {
                    const Json paired = devices; // a copy: co_return would move the member away
                    co_return paired;
                }
                if (call.method == QLatin1String("connect") && failConnect)
                    throw engine::PlatformException("connect_error", "device off");
                if (call.method == QLatin1String("writeBytes"))
                    blockSizes << int(call.arguments.at("bytes").size());
                // Any other method, a successful connect and each writeBytes among them, is
                // answered with true.
                co_return Json(true);
            });
    }
    // The messenger is shared by the whole process and would otherwise keep a lambda pointing at a
    // destroyed object. Removing the handler also lets a later test run with no Bluetooth side.
    ~FakeBluetooth() { engine::BinaryMessenger::instance().removeMethodHandler(kBluetoothChannel); }
};

// A printer on the loopback address that never answers: a listener that never accepts. With its backlog
// full, a new connection is neither accepted nor refused and hangs like one to a printer off the network;
// with room for one, the connection is made but nothing is ever read, so a job larger than the socket
// buffers hangs in the write.
class SilentPrinter {
public:
    // With backlogFull the constructor uses up the queue itself, so the code under test hangs
    // while connecting. Without it the queue has room, the connection succeeds and the hang moves
    // to the write.
    explicit SilentPrinter(bool backlogFull)
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still 0, so bind lets the system pick a free one. getsockname
        // then writes the chosen port back into address, which is why it comes last in the chain
        // and why the fillers below can connect to the same variable.
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(_listener, 0) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("the silent printer cannot listen");
        _port = ntohs(address.sin_port);
        // A backlog of 0 queues one connection; the second attempt makes sure it is taken.
        for (int i = 0; backlogFull && i < 2; ++i) {
            // Non-blocking, because a connect to a full queue would otherwise hang this
            // constructor. The result of connect is ignored: the attempt only has to be under way.
            const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            // Kept open until the destructor, so the queue stays occupied while the test runs.
            _fillers << filler;
        }
    }
    ~SilentPrinter()
    {
        for (const int filler : std::as_const(_fillers))
            ::close(filler);
        ::close(_listener);
    }
    int port() const { return _port; }

private:
    int _listener = -1;
    int _port = 0;
    QList<int> _fillers;
};

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after each one and
// each data row. Much of what the tests change is static and shared by the process (port, limits,
// spooler backend, scheduler), so anything a test alters has to be put back in one of those two.
class TestPrintEntry : public QObject {
    Q_OBJECT

    printing_test::Environment env;
    std::unique_ptr<dbtest::DatabaseFolder> db;
    // Shared with WindowsPrinterService, so a test can script the spooler and read its jobs while
    // the service uses the same object.
    std::shared_ptr<ScriptedSpooler> spooler;
    // Both limits are copied when the test object is built, before a test can lower them, and
    // cleanup() restores them from here.
    const int _connectLimitMs = PrinterService::networkConnectTimeoutMs;
    const int _writeLimitMs = PrinterService::networkWriteTimeoutMs;

private slots:
    void init()
    {
        env.reset();
        db = std::make_unique<dbtest::DatabaseFolder>();
        spooler = std::make_shared<ScriptedSpooler>();
        WindowsPrinterService::setBackend(spooler);
        // Tests with a loopback printer point this at that printer's port and do not put it back,
        // so it is reset before the next test.
        PrinterService::networkPort = 9100;
        app::Scheduler::setCurrent(nullptr);
    }
    void cleanup()
    {
        // cleanup() also runs after a failed check has returned early from a test, so a lowered
        // limit cannot leak into the next one.
        PrinterService::networkConnectTimeoutMs = _connectLimitMs;
        PrinterService::networkWriteTimeoutMs = _writeLimitMs;
        // A test's ManualScheduler is a local that is gone by now, so the pointer to it must not
        // stay current.
        app::Scheduler::setCurrent(nullptr);
        db.reset();
    }
    void cleanupTestCase() { WindowsPrinterService::setBackend(nullptr); }

    void settingsFromRowAndKeys_data()
    {
        // columns and values are pieces of SQL for writeRow, so a text carries its own quotes and
        // NULL is written as a word. The 'h' in many rows is only a filler address.
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        // Saved preferences for the row. The type of each value decides how it is stored: an int
        // goes through setInt, a text through setString.
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("feed");
        QTest::addColumn<QString>("paper");
        const QVariantMap none;
        // An address of spaces counts as none, so the saved key is used, and its own surrounding
        // spaces are trimmed away. Copies 1, feed 2 and 58mm are what comes out when neither the
        // row nor a key says otherwise.
        QTest::newRow("blank row ip: the key") << "ip" << "'  '" << QVariantMap{{"printer_ip_b1", " 10.0.0.5 "}}
                                              << "10.0.0.5" << 1 << 2 << "58mm";
        QTest::newRow("row ip wins") << "ip" << "'10.0.0.9'" << QVariantMap{{"printer_ip_b1", "10.0.0.5"}} << "10.0.0.9"
                                     << 1 << 2 << "58mm";
        // A number above the range is cut to 2 and does not fall back to the default of 1.
        QTest::newRow("copies 5 print 2") << "ip, copies" << "'h', 5" << none << "h" << 2 << 2 << "58mm";
        QTest::newRow("copies not a number: the key")
            << "ip, copies" << "'h', 'abc'" << QVariantMap{{"receipt_copies_b1", 2}} << "h" << 2 << 2 << "58mm";
        QTest::newRow("copies not a number, no key") << "ip, copies" << "'h', 'abc'" << none << "h" << 1 << 2 << "58mm";
        // A negative feed is raised to 0, whereas a NULL feed, as in the next row, falls through
        // to the saved key.
        QTest::newRow("feed -4 feeds 0") << "ip, feed_lines" << "'h', -4" << none << "h" << 1 << 0 << "58mm";
        QTest::newRow("feed from the key") << "ip, feed_lines" << "'h', NULL"
                                           << QVariantMap{{"printer_feed_lines_b1", 5}} << "h" << 1 << 5 << "58mm";
        // The paper size is compared with its case: '80MM' is not recognised and gives 58mm, while
        // ' 80mm ' in the next row is trimmed and accepted.
        QTest::newRow("80MM prints 58mm") << "ip, paper_size" << "'h', '80MM'" << none << "h" << 1 << 2 << "58mm";
        QTest::newRow("80mm") << "ip, paper_size" << "'h', ' 80mm '" << none << "h" << 1 << 2 << "80mm";
        QTest::newRow("paper from the key") << "ip, paper_size" << "'h', NULL"
                                            << QVariantMap{{"printer_paper_size_b1", "80mm"}} << "h" << 1 << 2 << "80mm";
    }
    void settingsFromRowAndKeys()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        QFETCH(QVariantMap, keys);
        writeRow(columns, values);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            it.value().typeId() == QMetaType::Int ? PreferencesStore::instance().setInt(it.key(), it.value().toInt())
                                                  : PreferencesStore::instance().setString(it.key(), it.value().toString());
        const Settings loaded = testing::await(PrinterService::_loadPrinterSettings(kBrand));
        // A missing address is compared as an empty text.
        QTEST(loaded.networkAddress.value_or(QString()), "ip");
        QTEST(loaded.copies, "copies");
        QTEST(loaded.feedLines, "feed");
        QTEST(loaded.paperSize, "paper");
    }

    void spoolerPrinterSettledOn_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected"); // "" for none
        const QString pdf = QStringLiteral("Microsoft Print to PDF");
        QTest::newRow("saved and installed") << QStringList{"A", "Kitchen"} << "A" << "Kitchen" << "Kitchen";
        // XP-58C is installed and saved, yet it is passed over, and the default printer Bar is
        // taken.
        QTest::newRow("XP-58C is no choice: the default")
            << QStringList{"XP-58C", "Bar"} << "Bar" << "XP-58C" << "Bar";
        // Three steps: the saved name Gone is not installed, the default is the PDF writer and is
        // refused, so the remaining installed printer POS-58 is chosen.
        QTest::newRow("saved removed, PDF writer default: not the writer")
            << QStringList{pdf, "POS-58"} << pdf << "Gone" << "POS-58";
        QTest::newRow("nothing saved: the default") << QStringList{"Office"} << "Office" << "" << "Office";
        // A saved name alone is not enough: POS-58 is not installed, so no printer results.
        QTest::newRow("nothing installed") << QStringList{} << "" << "POS-58" << "";
    }
    void spoolerPrinterSettledOn()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, defaultName);
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        spooler->installed = installed;
        if (!defaultName.isEmpty())
            spooler->defaultName = defaultName;
        if (!saved.isEmpty())
            PreferencesStore::instance().setString(QStringLiteral("printer_windows_name_b1"), saved);
        const Settings loaded = testing::await(PrinterService::_loadPrinterSettings(kBrand));
        QCOMPARE(loaded.windowsPrinterName.value_or(QString()), expected);
        // No network address or Bluetooth address is set in this test, so hasAnyPrinter() depends
        // on the spooler name alone.
        QCOMPARE(loaded.hasAnyPrinter(), !expected.isEmpty());
        // Loading also saves the printer it settled on. In the XP-58C row the key held XP-58C
        // before the load and must hold Bar after it.
        if (!expected.isEmpty())
            QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("printer_windows_name_b1")).value_or(""),
                     expected);
    }

    void transportOrderFollowsTheStoresChoice_data()
    {
        QTest::addColumn<Settings>("given");
        QTest::addColumn<QList<Transport>>("order");
        const std::optional<QString> none;
        // A network address shuts the spooler out completely. It is not even a second choice when
        // the network printer fails.
        QTest::newRow("network chosen: never the spooler")
            << settings("192.168.1.50", "POS-58", none) << QList<Transport>{Transport::network};
        QTest::newRow("network then Bluetooth")
            << settings("192.168.1.50", none, "AA:BB") << QList<Transport>{Transport::network, Transport::bluetooth};
        QTest::newRow("spooler") << settings(none, "POS-58", none) << QList<Transport>{Transport::spooler};
        QTest::newRow("spooler then Bluetooth")
            << settings(none, "POS-58", "AA:BB") << QList<Transport>{Transport::spooler, Transport::bluetooth};
        // Bluetooth only ever follows another transport in these rows. With nothing ahead of it
        // the order is empty, which bluetoothAloneIsNoPrinter checks through a whole print.
        QTest::newRow("Bluetooth alone prints nothing") << settings(none, none, "AA:BB") << QList<Transport>{};
    }
    void transportOrderFollowsTheStoresChoice()
    {
        QFETCH(Settings, given);
        QTEST(PrinterService::_transportOrder(given), "order");
    }

    void networkChoiceIsNotOverriddenByAnInstalledPrinter()
    {
        printing_test::LoopbackPrinter printer;
        PrinterService::networkPort = printer.port();
        // The spooler printer is installed, default and saved, so a job sent there by mistake
        // would succeed. Only the empty job list at the end tells the two routes apart.
        spooler->installed = {"POS-58"};
        spooler->defaultName = QStringLiteral("POS-58");
        PreferencesStore::instance().setString(QStringLiteral("printer_ip_b1"), QStringLiteral("127.0.0.1"));
        PreferencesStore::instance().setString(QStringLiteral("printer_windows_name_b1"), QStringLiteral("POS-58"));
        QVERIFY(testing::await(PrinterService::printReceipt(printing_test::fixture("receipt_cash.json"), kBrand)));
        // The sender can finish before the receiving end has read the job, so the check retries
        // while the event loop runs.
        QTRY_COMPARE(printer.jobs.size(), 1);
        QVERIFY(spooler->jobs().isEmpty());
    }

    // The bytes a network printer receives are the job's bytes, two copies and all.
    void twoCopyReceiptReachesTheNetworkPrinterUnchanged()
    {
        printing_test::LoopbackPrinter printer;
        PrinterService::networkPort = printer.port();
        // Copies 2 and feed 3 are the same numbers passed to generateOrderReceipt below. No paper
        // size is written, so the row loads as 58mm, the size named there. Change these together.
        writeRow("ip, copies, feed_lines", "'127.0.0.1', 2, 3");
        const Json receipt = printing_test::fixture("receipt_cash.json");
        QVERIFY(testing::await(PrinterService::printReceipt(receipt, kBrand)));
        const QByteArray expected =
            testing::await(PrinterService::generateOrderReceipt(receipt, kBrand, 2, 3, false, false, std::nullopt, "58mm"));
        // Both copies travel as one job, so a single entry is expected.
        QTRY_COMPARE(printer.jobs.size(), 1);
        // Sizes are compared first because a mismatch then shows two numbers. The contents follow
        // as a plain yes or no.
        QCOMPARE(printer.jobs.constFirst().size(), expected.size());
        QVERIFY(printer.jobs.constFirst() == expected);
    }

    // A printer that never answers holds the chain no longer than the limit, and the next job prints.
    void silentPrinterFailsAtTheLimitAndTheNextJobPrints_data()
    {
        QTest::addColumn<bool>("neverConnects");
        // The flag picks three things together in the test: whether the listener's queue is
        // filled, which of the two limits is lowered, and how large the job is.
        QTest::newRow("never connects") << true;
        QTest::newRow("connects, never reads") << false;
    }
    void silentPrinterFailsAtTheLimitAndTheNextJobPrints()
    {
        QFETCH(bool, neverConnects);
        const int limitMs = 1500; // lowered from the real limit to keep the test short
        (neverConnects ? PrinterService::networkConnectTimeoutMs : PrinterService::networkWriteTimeoutMs) = limitMs;
        SilentPrinter silent(neverConnects);
        PrinterService::networkPort = silent.port();
        // Larger than the sending and receiving buffers together, however far the system grows them.
        const QByteArray job = neverConnects ? QByteArray("\x1b@job", 5) : QByteArray(64 << 20, '\0');

        QElapsedTimer clock;
        clock.start();
        // Shared: should the check below give up, the attempt still has somewhere to write its end.
        const auto failure = std::make_shared<std::optional<QString>>();
        // Both parameters are taken by value, so they live in the coroutine's own frame and stay
        // valid after the call returns. An empty reason marks a send that succeeded, which the
        // prefix check further down then rejects.
        auto send = [](QByteArray bytes, std::shared_ptr<std::optional<QString>> reason) -> QCoro::Task<> {
            try {
                co_await PrinterService::_sendNetworkBytes(QStringLiteral("127.0.0.1"), std::move(bytes));
                *reason = QString();
            } catch (const std::exception &error) {
                *reason = QString::fromUtf8(error.what());
            }
        };
        // The task runs at once up to its first suspension, so the clock has to be started before
        // this line.
        QCoro::Task<> sending = send(job, failure);
        // Without the limit nothing ends the attempt: the wait below runs out instead.
        QTRY_VERIFY_WITH_TIMEOUT(failure->has_value(), limitMs + 5000);
        const qint64 elapsed = clock.elapsed();
        // The first star goes through the shared pointer, the second through the optional, which
        // the wait above has shown to be filled.
        const QString reason = **failure;
        QVERIFY2(reason.startsWith(neverConnects ? QStringLiteral("connect failed") : QStringLiteral("write")),
                 qPrintable(reason));
        // With the limit at 1500 ms, 1400 ms or more passes. The 100 ms leave room for a timer
        // that fires a little early.
        QVERIFY2(elapsed >= limitMs - 100, qPrintable(QString::number(elapsed))); // the limit ended it, not a refusal

        printing_test::LoopbackPrinter printer;
        PrinterService::networkPort = printer.port();
        // The length is given explicitly: the escape byte, the @ and four letters make 6. The job
        // bytes above are counted the same way and come to 5.
        const QByteArray next("\x1b@next", 6);
        QVERIFY(testing::await(PrinterService::_sendBytes(settings("127.0.0.1", std::nullopt, std::nullopt), next,
                                                          "receipt")));
        QTRY_COMPARE(printer.jobs.size(), 1);
        QVERIFY(printer.jobs.constFirst() == next);
    }

    // First in, first out; the next job waits 300 ms after one that printed and none after one that failed.
    void chainHoldsAfterASuccessOnly()
    {
        // Time on this clock moves only through advance(), so the hold can be checked to the
        // millisecond without really waiting for it.
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        for (const bool accepts : {true, false}) {
            // A new spooler for each pass, so the second pass counts its jobs from zero.
            spooler = std::make_shared<ScriptedSpooler>();
            spooler->accepts = accepts;
            WindowsPrinterService::setBackend(spooler);
            const Settings target = settings(std::nullopt, "POS-58", std::nullopt);
            std::optional<bool> first, second;
            auto run = [&](QByteArray bytes, std::optional<bool> &out) -> QCoro::Task<> {
                out = co_await PrinterService::_sendBytes(target, bytes, QStringLiteral("receipt"));
            };
            // Both jobs are started before either has ended, so the second has to queue behind the
            // first.
            auto a = run("first", first);
            auto b = run("second", second);
            if (accepts) {
                QTRY_COMPARE(clock.pendingCount(), 1); // the first printed and is held
                QCOMPARE(spooler->jobs().size(), 1);
                QVERIFY(!first); // its result arrives after the hold
                // One millisecond short of the hold: with 300 ms that is 299, and the second job
                // must not have started. The advance(1) further down completes it.
                clock.advance(PrinterService::kHoldAfterPrintMs - 1);
                // Lets the event loop run, so that a second job released too early would show up
                // in the next check.
                QTest::qWait(50);
                QCOMPARE(spooler->jobs().size(), 1);
                clock.advance(1);
                QTRY_VERIFY(first.has_value());
                QTRY_COMPARE(clock.pendingCount(), 1); // the second printed and is held
                // The second job's result is held back as well, and without this step it would not
                // arrive.
                clock.advance(PrinterService::kHoldAfterPrintMs);
            }
            // In the refusing pass the clock is not advanced at all, so a result arriving here
            // shows that nothing waited on it.
            QTRY_VERIFY(second.has_value());
            QCOMPARE(spooler->jobs().size(), 2);
            QCOMPARE(spooler->jobs().at(0).second, QByteArray("first"));
            QCOMPARE(spooler->jobs().at(1).second, QByteArray("second"));
            QCOMPARE(*first, accepts);
            QCOMPARE(*second, accepts);
            // The chain must be idle before the next pass replaces the spooler.
            QVERIFY(!PrinterService::isSending());
        }
    }

    void bluetoothAloneIsNoPrinter()
    {
        PreferencesStore::instance().setString(QStringLiteral("printer_mac_b1"), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        dbtest::LogCapture log;
        QVERIFY(!testing::await(PrinterService::printReceipt(printing_test::fixture("receipt_cash.json"), kBrand)));
        QCOMPARE(log.lines(QStringLiteral("[Printer] No printer configured")).size(), 1);
    }

    void bluetoothWithoutANativeSideFailsAtOnce()
    {
        // "At once": the job ends on the first refusal, with no time passing on the services' clock and no
        // retry or settle wait left scheduled behind it.
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        dbtest::LogCapture log;
        // No FakeBluetooth is installed in this test, so the channel has no handler and the device
        // lookup is the first thing to fail.
        QVERIFY(!testing::await(PrinterService::_sendBluetoothBytes("AA:BB", QByteArray("x"), "receipt")));
        QCOMPARE(clock.nowMs(), 0);
        QCOMPARE(clock.pendingCount(), 0);
        QCOMPARE(log.lines(QStringLiteral("[Printer] Bluetooth lookup failed:")).size(), 1);
        // The job ended at the lookup, before a connection attempt was made or logged.
        QCOMPARE(log.lines(QStringLiteral("Bluetooth attempt")).size(), 0);
    }

    void bluetoothWritesInChunksToTheSameDevice()
    {
        FakeBluetooth bluetooth;
        // The printer is second in the list, so taking the first paired device would be noticed.
        bluetooth.devices = Json::parse(R"([{"name":"Other","address":"11:22:33:44:55:66"},
                                            {"name":"Printer","address":"AA:BB:CC:DD:EE:0F"}])");
        bluetooth.install();
        // The address is matched despite outer spaces, lower case and dashes in place of colons.
        QCOMPARE(testing::await(PrinterService::_findBondedDevice(" aa-bb-cc-dd-ee-0f "))["name"], "Printer");
        // 17500 bytes are cut into two full blocks of 8192 and a rest of 17500 - 16384 = 1116.
        QVERIFY(testing::await(PrinterService::_sendBluetoothBytes("aa-bb-cc-dd-ee-0f", QByteArray(17500, 'x'), "receipt")));
        QCOMPARE(bluetooth.blockSizes, (QList<int>{8192, 8192, 1116}));

        bluetooth.failConnect = true;
        dbtest::LogCapture log;
        QVERIFY(!testing::await(PrinterService::_sendBluetoothBytes("AA:BB:CC:DD:EE:0F", QByteArray("x"), "receipt")));
        // A refused connect is tried again: the log must show a first and a second failure before
        // the job returns false.
        QCOMPARE(log.lines(QStringLiteral("Bluetooth attempt 1 failed")).size(), 1);
        QCOMPARE(log.lines(QStringLiteral("Bluetooth attempt 2 failed")).size(), 1);
    }

    void keepAlivePingsOnlyAStoreWithABluetoothPrinter()
    {
        FakeBluetooth bluetooth;
        bluetooth.devices = Json::parse(R"([{"name":"Printer","address":"AA:BB:CC:DD:EE:0F"}])");
        bluetooth.install();
        auto &service = app::PrinterKeepAliveService::instance();
        // The service is a single instance that outlives a test, so the check compares with the id
        // found here instead of expecting it to be empty.
        const QString before = service.brandId(); // another test may have started it for its store
        service.start(QString());
        QCOMPARE(service.brandId(), before); // no store, nothing started

        // No Bluetooth address: nothing reaches the channel.
        QVERIFY(!testing::await(PrinterService::keepBluetoothAwake(kBrand)));
        // calls records lookups too, so not even the list of paired devices was requested.
        QVERIFY(bluetooth.calls.isEmpty());

        PreferencesStore::instance().setString(QStringLiteral("printer_mac_b1"), QStringLiteral("aa:bb:cc:dd:ee:0f"));
        QVERIFY(testing::await(PrinterService::keepBluetoothAwake(kBrand)));
        // A ping is one small block of 3 bytes.
        QCOMPARE(bluetooth.blockSizes, QList<int>{3});
    }

    // A ping must not drop the connection of a job being written: while the chain sends, it is skipped.
    void keepAliveSkipsWhileAJobIsSent()
    {
        FakeBluetooth bluetooth;
        bluetooth.devices = Json::parse(R"([{"name":"Printer","address":"AA:BB:CC:DD:EE:0F"}])");
        bluetooth.install();
        PreferencesStore::instance().setString(QStringLiteral("printer_mac_b1"), QStringLiteral("AA:BB:CC:DD:EE:0F"));
        // Keeps the job in the spooler long enough for the ping below to fall inside it.
        spooler->delayMs = 400;
        spooler->installed = {"POS-58"};
        std::optional<bool> printed;
        auto print = [&]() -> QCoro::Task<> {
            printed = co_await PrinterService::_sendBytes(settings(std::nullopt, "POS-58", std::nullopt), "job",
                                                          QStringLiteral("receipt"));
        };
        // The task runs up to its first suspension before returning, so the chain already counts
        // as sending on the next line.
        auto running = print();
        QVERIFY(PrinterService::isSending());
        auto &service = app::PrinterKeepAliveService::instance();
        service.start(kBrand); // pings at once: skipped
        QVERIFY(!service.isBusy());
        QTRY_VERIFY(printed.has_value());
        // Checked after the job has ended: the skipped ping was neither sent nor made up for
        // later.
        QVERIFY(bluetooth.calls.isEmpty());
        // The same service with the same store now writes, which shows that the running job was
        // the reason for the skip and not a missing address or device.
        testing::await(service._ping());
        QVERIFY(bluetooth.calls.contains(QStringLiteral("writeBytes")));
    }
};

PLATTERA_TEST_MAIN(TestPrintEntry)
#include "tst_print_entry.moc"
