// The receipt settings: what loads from the row and the keys, what a save writes (and that a failed save
// is told), the sample receipt, and the test print on a loopback network printer.
#include "app/core/contact_rules.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/core/json_text.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/printing/printer_failure_choice.h"
#include "app/printing/printer_keys.h"
#include "app/printing/printer_service.h"
#include "app/printing/receipt_settings_rules.h"
#include "app/printing/receipt_settings_screen.h"
#include "app/printing/windows_printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/print_chain.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

using app::PreferencesStore;
using app::PrinterService;
namespace rules = app::ReceiptSettingsRules;

namespace {

using printing_test::kBrand;

using printing_test::writeRow;

QString toastText()
{
    app::ToastCard *toast = app::AppToast::current();
    return toast ? toast->message() : QString();
}

// Counts the toasts put on the widget it watches.
struct ToastCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded &&
            qobject_cast<app::ToastCard *>(static_cast<QChildEvent *>(event)->child()))
            ++count;
        return false;
    }
};

} // namespace

class TestReceiptSettings : public QObject {
    Q_OBJECT
    printing_test::Environment _env;
    std::unique_ptr<dbtest::DatabaseFolder> _db;
    std::shared_ptr<printing_test::ScriptedSpooler> _spooler;

    // The screen shown and done with its start (the saved settings read, the system's printers listed).
    static std::unique_ptr<app::ReceiptSettingsScreen> openScreen()
    {
        auto screen = std::make_unique<app::ReceiptSettingsScreen>(kBrand);
        screen->resize(1280, 720);
        screen->show();
        if (!QTest::qWaitFor([&screen] { return screen->_isInitialized && !screen->_isSearchingPrinters; },
                             int(testing::detail::awaitLimit().count())))
            qFatal("the receipt settings screen did not finish its start");
        return screen;
    }

private slots:
    void init()
    {
        _env.reset();
        _db = std::make_unique<dbtest::DatabaseFolder>();
        _spooler = std::make_shared<printing_test::ScriptedSpooler>();
        app::WindowsPrinterService::setBackend(_spooler);
        app::AppToast::hide();
    }
    void cleanup()
    {
        PrinterService::networkPort = 9100;
        _db.reset();
    }
    void cleanupTestCase() { app::WindowsPrinterService::setBackend(nullptr); }

    void loadsNormalisedValues_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("feed");
        QTest::addColumn<int>("font");
        QTest::addColumn<QString>("paper");
        QTest::newRow("nothing stored") << "" << "" << 1 << 2 << 100 << "58mm";
        QTest::newRow("copies 5") << "copies" << "5" << 2 << 2 << 100 << "58mm";
        QTest::newRow("font 40") << "font_scale" << "40" << 1 << 2 << 70 << "58mm";
        QTest::newRow("font 200") << "font_scale" << "200" << 1 << 2 << 150 << "58mm";
        QTest::newRow("feed -3") << "feed_lines" << "-3" << 1 << 0 << 100 << "58mm";
        QTest::newRow("other paper kept") << "paper_size" << "'A4'" << 1 << 2 << 100 << "A4";
    }
    void loadsNormalisedValues()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        if (!columns.isEmpty())
            writeRow(columns, values);
        const rules::Values loaded = testing::await(rules::loadSavedSettings(kBrand));
        QTEST(loaded.copies, "copies");
        QTEST(loaded.feedLines, "feed");
        QTEST(loaded.fontScale, "font");
        QTEST(loaded.paperSize, "paper");
    }

    void saveWritesBackAndKeepsBluetooth()
    {
        PreferencesStore &prefs = PreferencesStore::instance();
        prefs.setInt(QStringLiteral("receipt_copies_b1"), 5);
        prefs.setString(QStringLiteral("printer_mac_b1"), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        rules::Values values = testing::await(rules::loadSavedSettings(kBrand));
        values.address = QStringLiteral(" 10.0.0.7 ");
        testing::await(rules::persistPrinterSettings(kBrand, values));
        QCOMPARE(prefs.getInt(QStringLiteral("receipt_copies_b1")), std::optional<qint64>(2));
        QCOMPARE(prefs.getString(QStringLiteral("printer_ip_b1")), std::optional<QString>(QStringLiteral("10.0.0.7")));
        QCOMPARE(prefs.getString(QStringLiteral("printer_mac_b1")), std::optional<QString>(QStringLiteral("AA:BB:CC:DD:EE:FF")));
        const Json row = testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand));
        QCOMPARE(row["mac"], Json("AA:BB:CC:DD:EE:FF"));
        QCOMPARE(app::jsonText(row, "copies"), QStringLiteral("2"));
        // An empty address is stored as an empty text, not removed.
        values.address.clear();
        testing::await(rules::persistPrinterSettings(kBrand, values));
        QCOMPARE(prefs.getString(QStringLiteral("printer_ip_b1")), std::optional<QString>(QString()));
    }

    void failedSaveIsReported()
    {
        PreferencesStore::instance().setFilePath(QStringLiteral("/proc/plattera-no-such-dir/prefs.json"));
        QVERIFY_THROWS_EXCEPTION(rules::SaveError, testing::await(rules::persistPrinterSettings(kBrand, rules::Values{})));

        app::ReceiptSettingsScreen screen(kBrand);
        screen.resize(1280, 720);
        screen.show();
        QTRY_VERIFY(screen._isInitialized);
        testing::await(screen._saveSettings());
        QVERIFY2(toastText().startsWith(QStringLiteral("บันทึกการตั้งค่าไม่สำเร็จ")), qPrintable(toastText()));
    }

    // A save writes every key and the row. After a failed read of the saved ones it writes nothing (the
    // defaults shown would go over the saved printer's address), says so with a retry, and the read that
    // the retry gets lets saves through again.
    void aSaveNeedsTheSavedSettingsRead()
    {
        PreferencesStore &prefs = PreferencesStore::instance();
        prefs.setString(app::PrinterKeys::networkAddress(kBrand), QStringLiteral("10.0.0.9"));
        // The saved row unreadable: its table's name taken by a view of nothing.
        dbtest::query("DROP TABLE IF EXISTS printer_settings");
        dbtest::query("CREATE VIEW printer_settings AS SELECT * FROM gone");
        app::ReceiptSettingsScreen screen(kBrand);
        screen.resize(1280, 720);
        screen.show();
        auto *failure = screen.findChild<QWidget *>(QStringLiteral("ReceiptSettingsReadFailed"));
        QTRY_VERIFY(!failure->isHidden());
        screen.setPaperSize(QStringLiteral("80mm"));
        testing::await(screen._saveSettings());
        QCOMPARE(toastText(), app::ReceiptSettingsScreen::kNotRead);
        QCOMPARE(prefs.getString(app::PrinterKeys::networkAddress(kBrand)), std::optional<QString>(QStringLiteral("10.0.0.9")));
        QVERIFY(!prefs.getString(app::PrinterKeys::paperSize(kBrand)));

        dbtest::query("DROP VIEW printer_settings");
        screen.findChild<QPushButton *>(QStringLiteral("ReceiptSettingsRetry"))->click();
        QTRY_VERIFY(screen._isInitialized);
        QVERIFY(failure->isHidden());
        QCOMPARE(screen._ipText(), QStringLiteral("10.0.0.9"));
        screen.setPaperSize(QStringLiteral("80mm"));
        testing::await(screen._saveSettings());
        const Json row = testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand));
        QCOMPARE(row["ip"], Json("10.0.0.9"));
        QCOMPARE(row["paper_size"], Json("80mm"));
    }

    // What the screen shows as chosen is where the jobs go. A network retry in the failure dialog saves an
    // address: the screen opens on Wi-Fi. Saving with USB chosen sends the jobs to the system's printer,
    // and the screen opens on USB again.
    void theChosenPrinterIsTheOneThatPrints()
    {
        using Transport = PrinterService::Transport;
        _spooler->installed = {QStringLiteral("POS-58")};
        const auto transports = [] {
            return PrinterService::_transportOrder(testing::await(PrinterService::_loadPrinterSettings(kBrand)));
        };
        const auto chosenCard = [](app::ReceiptSettingsScreen &screen) {
            for (const char *name : {"ReceiptSettingsUsbStatus", "ReceiptSettingsWifiStatus"})
                if (screen.findChild<QAbstractButton *>(QLatin1String(name))->text().startsWith(QStringLiteral("✓ ")))
                    return QString::fromLatin1(name);
            return QString();
        };
        QVERIFY(!testing::await(app::PrinterFailureChoice::save(kBrand, QStringLiteral("wifi"), QStringLiteral("10.0.0.9"),
                                                                std::nullopt, 1)));
        QCOMPARE(transports(), QList<Transport>{Transport::network});
        {
            const auto screen = openScreen();
            QCOMPARE(chosenCard(*screen), QStringLiteral("ReceiptSettingsWifiStatus"));
            QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("ReceiptSettingsIp"))->text(), QStringLiteral("10.0.0.9"));

            screen->findChild<QAbstractButton *>(QStringLiteral("ReceiptSettingsUsbStatus"))->click();
            QTRY_COMPARE(screen->_selectedWindowsPrinter.value_or(QString()), QStringLiteral("POS-58"));
            testing::await(screen->_saveSettings());
            QCOMPARE(toastText(), QStringLiteral("บันทึกการตั้งค่าเครื่องพิมพ์เรียบร้อยแล้ว"));
        }
        QCOMPARE(transports(), QList<Transport>{Transport::spooler});
        const auto reopened = openScreen();
        QCOMPARE(chosenCard(*reopened), QStringLiteral("ReceiptSettingsUsbStatus"));

        // Wi-Fi chosen without an address saves nothing: it would print on the system's printer.
        reopened->findChild<QAbstractButton *>(QStringLiteral("ReceiptSettingsWifiStatus"))->click();
        testing::await(reopened->_saveSettings());
        QCOMPARE(toastText(), QStringLiteral("กรุณากรอก IP เครื่องพิมพ์"));
        QCOMPARE(transports(), QList<Transport>{Transport::spooler});

        // An address that is none is refused beside the field, not saved with a success message.
        auto *address = reopened->findChild<QLineEdit *>(QStringLiteral("ReceiptSettingsIp"));
        auto *error = reopened->findChild<QLabel *>(QStringLiteral("ReceiptSettingsIpError"));
        address->setText(QStringLiteral("abc.999.1"));
        testing::await(reopened->_saveSettings());
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), *app::printerAddressProblem(QStringLiteral("abc.999.1")));
        QCOMPARE(toastText(), error->text());
        QCOMPARE(transports(), QList<Transport>{Transport::spooler});
        // A change saved by the way does not take it either (the save writes the address first, at once).
        reopened->setPaperSize(QStringLiteral("80mm"));
        QVERIFY(app::PreferencesStore::instance().getString(app::PrinterKeys::networkAddress(kBrand)) !=
                std::optional<QString>(QStringLiteral("abc.999.1")));
        QVERIFY(!error->isHidden());
        address->setText(QStringLiteral("192.168.1.50"));
        testing::await(reopened->_saveSettings());
        QVERIFY(error->isHidden());
        QCOMPARE(toastText(), QStringLiteral("บันทึกการตั้งค่าเครื่องพิมพ์เรียบร้อยแล้ว"));
        QCOMPARE(transports(), QList<Transport>{Transport::network});
    }

    // Two clicks on save before the first save ends write the settings once and say so once.
    // The save double-clicked as the window system sends it is one save, whether the second half comes
    // while the save is out or once it has ended.
    void aDoubleClickSavesOnce_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("at once") << true;
        QTest::newRow("once saved") << false;
    }
    void aDoubleClickSavesOnce()
    {
        QFETCH(bool, atOnce);
        const auto screen = openScreen();
        auto *save = screen->findChild<QPushButton *>(QStringLiteral("ReceiptSettingsHeaderSave"));
        QVERIFY(save && app::AppOverlay::of(screen.get()));
        QVERIFY(QTest::qWaitForWindowExposed(save->window()));
        ToastCounter toasts; // toasts stand on the overlay's host, the screen's window
        app::AppOverlay::of(screen.get())->host()->installEventFilter(&toasts);
        const QPoint place = save->mapToGlobal(save->rect().center());
        testing::PlatformMouse mouse;
        mouse.click(place);
        QVERIFY(screen->_saving);
        if (!atOnce)
            QTRY_VERIFY(toasts.count > 0 && !screen->_saving);
        mouse.clickSoonAfter(place);
        QTRY_VERIFY(toasts.count > 0 && !screen->_saving);
        // A write after both clicks goes through the same writer and worker: once it is done, a second
        // save started by the second click would have told its toast.
        testing::await(screen->_persistPrinterSettings());
        QCOMPARE(toasts.count, 1);
        QCOMPARE(toastText(), QStringLiteral("บันทึกการตั้งค่าเครื่องพิมพ์เรียบร้อยแล้ว"));
    }

    // Every save writes every value the screen shows, also when they equal the last save's: what another
    // writer (the printer-failure dialog's retry) stored since is replaced by what the screen shows.
    void everySaveWritesEveryValue()
    {
        const auto screen = openScreen();
        const rules::Values shown = screen->values();
        testing::await(screen->_saveSettings());
        QVERIFY(testing::await(rules::loadSavedSettings(kBrand)) == shown);

        rules::Values other = shown;
        other.address = QStringLiteral("10.0.0.9");
        other.copies = 2;
        other.paperSize = QStringLiteral("80mm");
        other.feedLines = 5;
        other.fontScale = 120;
        testing::await(rules::persistPrinterSettings(kBrand, other));
        QVERIFY(testing::await(rules::loadSavedSettings(kBrand)) == other);

        app::AppToast::hide();
        testing::await(screen->_saveSettings());
        QCOMPARE(toastText(), QStringLiteral("บันทึกการตั้งค่าเครื่องพิมพ์เรียบร้อยแล้ว"));
        const rules::Values stored = testing::await(rules::loadSavedSettings(kBrand));
        QVERIFY2(stored == shown, qPrintable(QStringLiteral("stored \"%1\" %2, %3 copies, feed %4, font %5")
                                                 .arg(stored.address, stored.paperSize)
                                                 .arg(stored.copies)
                                                 .arg(stored.feedLines)
                                                 .arg(stored.fontScale)));
        const Json row = testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand));
        QCOMPARE(app::jsonText(row, "paper_size"), shown.paperSize);
    }

    // The system's printers are named as this system has them.
    void textsNameThisSystemsPrinters()
    {
        const auto screen = openScreen();
        const auto allTexts = [&screen] {
            QStringList texts;
            for (QLabel *label : screen->findChildren<QLabel *>())
                texts << label->text();
            for (QAbstractButton *button : screen->findChildren<QAbstractButton *>())
                texts << button->text();
            return texts.join(QLatin1Char('\n'));
        };
#ifdef Q_OS_WIN
        QTRY_VERIFY(allTexts().contains(QStringLiteral("USB / Windows")));
        QVERIFY(!allTexts().contains(QStringLiteral("CUPS")));
#else
        QTRY_VERIFY(allTexts().contains(QStringLiteral("ไม่พบเครื่องพิมพ์ของระบบ (CUPS)")));
        QVERIFY(allTexts().contains(QStringLiteral("USB / CUPS")));
        QVERIFY2(!allTexts().contains(QStringLiteral("Windows")), qPrintable(allTexts()));
#endif
    }

    void feedLabels()
    {
        QCOMPARE(rules::feedLabel(2), QStringLiteral("0.7 ซม."));
        QCOMPARE(rules::feedLabel(20), QStringLiteral("7 ซม."));
        QCOMPARE(rules::feedLabel(6), QStringLiteral("2 ซม."));
    }

    void theFeedBadgeAlwaysNamesAChosenChip()
    {
        // Nothing saved: 2 lines print, which no choice offers; its own chip shows it chosen.
        auto screen = openScreen();
        auto *current = screen->findChild<QPushButton *>(QStringLiteral("ReceiptSettingsFeedCurrent"));
        QVERIFY(current->isVisible());
        QVERIFY(current->text().startsWith(QStringLiteral("0.7 ซม.")));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("ReceiptSettingsFeedBadge"))->text(), QStringLiteral("0.7 ซม."));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("ReceiptSettingsFeed6")), Qt::LeftButton);
        QTRY_VERIFY(!current->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("ReceiptSettingsFeedBadge"))->text(), QStringLiteral("2 ซม."));
    }

    void sampleWithoutProducts()
    {
        const Json sample = rules::buildSampleReceipt(kBrand, {}, QStringLiteral("58mm"), QDateTime::currentDateTime());
        QCOMPARE(sample["items"].size(), std::size_t(4));
        QCOMPARE(sample["total_amount"], Json(200.0));
        QCOMPARE(sample["brand_name"], Json("POS Plattera"));
        QCOMPARE(sample["branch_number"], Json("00000"));
        const QString lines = PrinterService::describeLines(
            PrinterService::_buildOrderLines(sample, kBrand, 1, std::nullopt, 0, false, false, false));
        QCOMPARE(lines.count(QStringLiteral("R15 | 1x ทดสอบพิมพ์ | 50.00")), 4);
        QVERIFY2(lines.contains(QStringLiteral("| 200.00")), qPrintable(lines));
    }

    void sampleFromProductsAndStore()
    {
        PreferencesStore::instance().setString(
            QStringLiteral("cached_brand_settings_b1"),
            QStringLiteral("{\"name\":\"ร้านป้าแดง\",\"config\":{\"tax_id\":\"1234567890123\",\"branch_type\":\"branch\"}}"));
        const QList<Json> rows{Json{{"name", " ต้มยำ "}, {"price", 120}}, Json{{"name", ""}, {"price", 0}},
                               Json{{"name", "ข้าว"}, {"price", "abc"}}};
        const Json sample = rules::buildSampleReceipt(kBrand, rows, QStringLiteral("80mm"), QDateTime::currentDateTime());
        QCOMPARE(sample["items"][0]["product_name"], Json("ต้มยำ"));
        QCOMPARE(sample["items"][1]["product_name"], Json("ทดสอบพิมพ์"));
        QCOMPARE(sample["items"][1]["price"], Json(50.0));
        QCOMPARE(sample["items"][2]["price"], Json(50.0));
        QCOMPARE(sample["total_amount"], Json(270.0));
        QCOMPARE(sample["company_name"], Json("ร้านป้าแดง"));
        QCOMPARE(sample["branch_type"], Json("branch"));
        QCOMPARE(sample["branch_number"], Json("00001"));
    }

    void wifiTestPrintReachesLoopbackPrinter()
    {
        printing_test::LoopbackPrinter printer;
        PrinterService::networkPort = printer.port();
        app::ReceiptSettingsScreen screen(kBrand);
        screen.resize(1280, 720);
        screen.show();
        QTRY_VERIFY(screen._isInitialized);
        screen.setMode(1);
        testing::await(screen._handleTestPrint());
        QCOMPARE(toastText(), QStringLiteral("กรุณากรอก IP Address ของเครื่องพิมพ์"));
        screen.setIpText(QStringLiteral("127.0.0.1"));
        testing::await(screen._handleTestPrint());
        QTRY_COMPARE(printer.jobs.size(), 1);
        QVERIFY(printer.jobs[0].endsWith(QByteArray("\x1D\x56\x00", 3)));
        QCOMPARE(toastText(), QStringLiteral("พิมพ์ทดสอบผ่าน Wi-Fi สำเร็จ"));
        // The test print saved the address first.
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("printer_ip_b1")),
                 std::optional<QString>(QStringLiteral("127.0.0.1")));
    }

    // The test print triple-clicked, its third press beyond the double-click time of the first: the busy
    // overlay covers the button while the print runs, so the second press never reaches it. One print.
    void aChainOfClicksOnTheTestPrintPrintsOnce()
    {
        printing_test::LoopbackPrinter printer;
        PrinterService::networkPort = printer.port();
        const auto screen = openScreen();
        screen->setMode(1);
        screen->setIpText(QStringLiteral("127.0.0.1"));
        // The first print draws the sample above the button, which moves it: one done first, it stays.
        testing::await(screen->_handleTestPrint());
        QTRY_COMPARE(printer.jobs.size(), 1);
        auto *print = screen->findChild<QPushButton *>(QStringLiteral("ReceiptSettingsTestPrint"));
        QVERIFY(print);
        for (QWidget *widget = print->parentWidget(); widget; widget = widget->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(widget))
                area->ensureWidgetVisible(print);
        QTRY_VERIFY(print->visibleRegion().contains(print->rect().center()));
        const QPoint at = testing::settledCentreOf([print] { return print; });
        QVERIFY(!at.isNull());

        QVERIFY(testing::tripleClickAcrossItsPrint(at, [] { return true; }));
        QTRY_COMPARE(printer.jobs.size(), 2);
    }

    void usbTestWithoutPrinterWarns()
    {
        app::ReceiptSettingsScreen screen(kBrand);
        screen.resize(1280, 720);
        screen.show();
        screen.resize(1280, 720);
        screen.show();
        QTRY_VERIFY(screen._isInitialized);
        testing::await(screen._handleTestPrint());
        QCOMPARE(toastText(), QStringLiteral("กรุณาเลือกเครื่องพิมพ์ USB ก่อนกดพิมพ์ทดสอบ"));
        QVERIFY(_spooler->jobs().isEmpty());
    }
};

PLATTERA_TEST_MAIN(TestReceiptSettings)
#include "tst_receipt_settings.moc"
