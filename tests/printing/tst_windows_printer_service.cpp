// The spooler service: the PowerShell answers it reads, the printer it picks for receipts, and a real raw
// job through a private CUPS scheduler to a loopback printer.
#include "app/core/preferences_store.h"
#include "app/printing/windows_printer_service.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PreferencesStore;
using app::WindowsPrinterService;
using printing_test::ScriptedSpooler;

// Checks the printer service at three levels: its text parsers and picking rule called directly on
// table rows, its lookup run against a scripted spooler, and its raw printing run through a real
// scheduler. The backend is static state of the service, so init installs a new scripted one
// before each test and cleanupTestCase takes it out at the end. Tests script that spooler first
// and then await the service's answers. The last test drops the double to reach CUPS, and skips
// where no scheduler starts.
class TestWindowsPrinterService : public QObject {
    Q_OBJECT

    printing_test::Environment env;
    // Shared with the service: a test changes installed or defaultName here after init, and the
    // service sees it on its next call.
    std::shared_ptr<ScriptedSpooler> spooler;

private slots:
    void init()
    {
        env.reset();
        spooler = std::make_shared<ScriptedSpooler>();
        WindowsPrinterService::setBackend(spooler);
    }
    void cleanupTestCase() { WindowsPrinterService::setBackend(nullptr); }

    void printerListIsOneNameALine()
    {
        // One input mixes padding, CRLF and bare LF endings, blank lines and Thai text; names come
        // back trimmed and in order.
        QCOMPARE(WindowsPrinterService::_parsePrinterList(QStringLiteral("  POS-58 \r\n\r\nเครื่องพิมพ์ครัว\n\nFax\r\n")),
                 (QStringList{"POS-58", "เครื่องพิมพ์ครัว", "Fax"}));
        // Lines of nothing but whitespace must not turn into printers with empty names.
        QVERIFY(WindowsPrinterService::_parsePrinterList(QStringLiteral("\r\n \r\n")).isEmpty());
    }

    // Qt Test pairs this with defaultPrinterCsv by the _data suffix and runs that slot once for
    // each row.
    void defaultPrinterCsv_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("expected"); // "" for none
        const QString header = QStringLiteral("\"Name\",\"Default\"\r\n");
        QTest::newRow("second is default") << header + "\"Fax\",\"False\"\r\n\"POS-58\",\"True\"\r\n" << "POS-58";
        QTest::newRow("flag in any case") << header + "\"Kitchen\",\"TRUE\"\r\n" << "Kitchen";
        QTest::newRow("first true wins") << header + "\"A\",\"True\"\r\n\"B\",\"True\"\r\n" << "A";
        QTest::newRow("none is default") << header + "\"A\",\"False\"\r\n" << "";
        // Split at its commas, the row's second field is Kitchen rather than True, so no default
        // is expected.
        QTest::newRow("a comma cuts the name") << header + "\"Bar, Kitchen\",\"True\"\r\n" << "";
        // The flag is True but there is no name to return, so the search has to go on to B.
        QTest::newRow("empty name skipped") << header + "\"\",\"True\"\r\n\"B\",\"True\"\r\n" << "B";
        QTest::newRow("short line skipped") << header + "nonsense\r\n\"B\",\"True\"\r\n" << "B";
        QTest::newRow("no output") << QString() << "";
    }
    void defaultPrinterCsv()
    {
        QFETCH(QString, csv);
        QFETCH(QString, expected);
        QCOMPARE(WindowsPrinterService::_parseDefaultPrinterCsv(csv).value_or(QString()), expected);
    }

    void pick_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("defaultName"); // "" for none
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("remember");
        const QString xps = QStringLiteral("Microsoft XPS Document Writer");
        QTest::newRow("receipt printer as default") << QStringList{xps, "POS-58"} << "POS-58" << "" << "POS-58" << true;
        // Being the Windows default does not help a document writer; the search moves on to
        // POS-58.
        QTest::newRow("XPS writer as default is not taken")
            << QStringList{xps, "POS-58"} << xps << "" << "POS-58" << true;
        // The default counts only if it is also in the installed list.
        QTest::newRow("default not installed") << QStringList{"Thermal 80"} << "POS-58" << "" << "Thermal 80" << true;
        // The stored name matches once its spaces are trimmed. It is already saved, so remember is
        // false.
        QTest::newRow("stored and installed") << QStringList{"Office", "Kitchen"} << "" << " Kitchen " << "Kitchen"
                                              << false;
        // The stored name is ignored, yet the search lands on the same printer ahead of POS-80.
        // Only remember tells the two routes apart: true here, false for the stored Kitchen above.
        QTest::newRow("stored XP-58C is no choice")
            << QStringList{"Office", "XP-58C", "POS-80"} << "" << "XP-58C" << "XP-58C" << true;
        QTest::newRow("stored but removed") << QStringList{"Epson TM-T82"} << "" << "Gone" << "Epson TM-T82" << true;
        // With no real printer to fall back on, the first entry is still returned rather than
        // nothing.
        QTest::newRow("fax and PDF only: first, unstored")
            << QStringList{"Fax", "Microsoft Print to PDF"} << "" << "" << "Fax" << false;
        QTest::newRow("no receipt printer: first real printer")
            << QStringList{"Microsoft Print to PDF", "Office Laser"} << "" << "" << "Office Laser" << false;
        QTest::newRow("Thai name") << QStringList{"เครื่องพิมพ์ POS"} << "" << "" << "เครื่องพิมพ์ POS" << true;
    }
    void pick()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, defaultName);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, remember);
        // The table's "" becomes nullopt for the default, while stored is passed on as it stands.
        const auto pick = WindowsPrinterService::_pickPosPrinter(
            installed, defaultName.isEmpty() ? std::nullopt : std::optional<QString>(defaultName), stored);
        QCOMPARE(pick.name.value_or(QString()), expected);
        QCOMPARE(pick.remember, remember);
    }

    void findDefaultStoresOnlyUnderTheStoresKey()
    {
        // No default is scripted, so POS-58 has to win by its name over Office, which comes first.
        spooler->installed = {"Office", "POS-58"};
        QCOMPARE(testing::await(WindowsPrinterService::findDefaultPosPrinter(QStringLiteral("b1"))),
                 std::optional<QString>(QStringLiteral("POS-58")));
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("printer_windows_name_b1")),
                 std::optional<QString>(QStringLiteral("POS-58")));

        // With no store, the pick is used but lands under no key at all.
        QCOMPARE(testing::await(WindowsPrinterService::findDefaultPosPrinter(QString())),
                 std::optional<QString>(QStringLiteral("POS-58")));
        // Joined to an empty store id, the prefix would be the whole key. The b1 entry from the
        // first call is still there, so an empty store cannot be asked for.
        QVERIFY(!PreferencesStore::instance().containsKey(QStringLiteral("printer_windows_name_")));
    }

    void noPrinterInstalledGivesNothing()
    {
        // A default is named while the installed list stays empty, so the name alone must not be
        // picked.
        spooler->defaultName = QStringLiteral("POS-58");
        QCOMPARE(testing::await(WindowsPrinterService::findDefaultPosPrinter(QStringLiteral("b1"))), std::nullopt);
        // The test before this one saved a name under b1, so this depends on the reset in init.
        QVERIFY(PreferencesStore::instance().keys().isEmpty());
    }

    // The whole road through a real spooler: queues and default from CUPS, and a two-copy receipt reaching
    // the printer behind a raw socket queue byte for byte.
    void cupsRawJobReachesThePrinterUnchanged()
    {
        // Without a scripted backend the service talks to the system's spooler.
        WindowsPrinterService::setBackend(nullptr);
        printing_test::PrivateCups cups;
        // An empty string from start means success; otherwise it holds the reason, which the skip
        // message shows.
        if (const QString why = cups.start(); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no CUPS scheduler here: ") + why));
        printing_test::LoopbackPrinter printer;
        QVERIFY(cups.addRawQueue(QStringLiteral("Office"), printer.port()));
        QVERIFY(cups.addRawQueue(QStringLiteral("POS-58"), printer.port()));
        QVERIFY(cups.setDefault(QStringLiteral("POS-58")));

        const QStringList installed = testing::await(WindowsPrinterService::getInstalledPrinters());
        // Looks for the two names only, so the order of the list does not matter.
        QVERIFY2(installed.contains(QStringLiteral("Office")) && installed.contains(QStringLiteral("POS-58")),
                 qPrintable(installed.join(", ")));
        QCOMPARE(testing::await(WindowsPrinterService::getWindowsDefaultPrinter()),
                 std::optional<QString>(QStringLiteral("POS-58")));

        const QByteArray job = testing::await(app::PrinterService::generateOrderReceipt(
            printing_test::fixture(QStringLiteral("receipt_cash.json")), QString(), 2, 2, false));
        QVERIFY(testing::await(WindowsPrinterService::printRawBytes(QStringLiteral("POS-58"), job)));
        // A true result above means the job was accepted, not yet delivered, so this polls for up
        // to 20 seconds. Both copies must arrive as one job.
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs.size(), 1, 20000);
        // Comparing sizes first makes a cut or padded job fail with two readable numbers.
        QCOMPARE(printer.jobs.constFirst().size(), job.size());
        QVERIFY(printer.jobs.constFirst() == job);

        // A queue that is gone refuses the job.
        QVERIFY(!testing::await(WindowsPrinterService::printRawBytes(QStringLiteral("Removed"), job)));
    }
};

// The class has Q_OBJECT in a .cpp, so its moc output is included below; without it the program
// would not link.
PLATTERA_TEST_MAIN(TestWindowsPrinterService)
#include "tst_windows_printer_service.moc"
