// The printer failure dialog: one at a time, a job still running that ends well closes it, and the saved
// choice decides where the next print goes.
#include "app/core/contact_rules.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/toast_card.h"
#include "app/printing/printer_failure_choice.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/printing/windows_printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using app::PreferencesStore;
using app::PrinterFailureDialog;
using app::PrintResult;

namespace {

using printing_test::kBrand;

// A modal that is closing can remain a child of the window for a while, so it is left out;
// counting it would make a dismissed dialog look open.
int openDialogs(QWidget &window)
{
    int count = 0;
    for (auto *modal : window.findChildren<app::ResponsiveModal *>())
        if (!modal->isClosing())
            ++count;
    return count;
}

} // namespace

// Each test opens the dialog over a fresh window, database folder and scripted spooler, acts
// through the dialog's own controls, then reads what was saved in the preferences and the
// database. `retries` tells whether the print job was really run again.
class TestPrinterFailureDialog : public QObject {
    Q_OBJECT

    printing_test::Environment env;
    std::unique_ptr<dbtest::DatabaseFolder> db;
    std::shared_ptr<printing_test::ScriptedSpooler> spooler;
    std::unique_ptr<QWidget> window;
    int retries = 0;
    bool retryResult = true;

    // The job reads retryResult when it runs, not when it is made, so a test may set the result at
    // any time before the retry. It holds `this` and so must not outlive the test object.
    app::PrintJob retryJob()
    {
        return [this]() -> QCoro::Task<bool> {
            ++retries;
            co_return retryResult;
        };
    }

    // show() gives no dialog back and the dialog may appear later, so this looks for it every 10
    // ms, up to 200 times, about two seconds. It returns null if none came, which callers check
    // first. Without `pending` the dialog opens with no earlier job to wait for.
    PrinterFailureDialog *open(std::optional<PrintResult> pending = std::nullopt)
    {
        PrinterFailureDialog::show(kBrand, window.get(), retryJob(), QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ"), pending);
        PrinterFailureDialog *dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            QTest::qWait(10);
            dialog = window->findChild<PrinterFailureDialog *>();
        }
        return dialog;
    }

private slots:
    void init()
    {
        env.reset();
        db = std::make_unique<dbtest::DatabaseFolder>();
        // A new spooler for each test keeps the printers one test installs from being offered in
        // the next.
        spooler = std::make_shared<printing_test::ScriptedSpooler>();
        app::WindowsPrinterService::setBackend(spooler);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        window->show();
        retries = 0;
        retryResult = true;
    }
    void cleanup()
    {
        app::AppToast::hide();
        window.reset();
        // isOpen() is state shared by the whole process. A dialog still counted as open would keep
        // the next test's dialog from appearing, so this waits for it to clear after the window is
        // destroyed, and only then removes the database.
        QTRY_VERIFY(!PrinterFailureDialog::isOpen());
        db.reset();
    }
    void cleanupTestCase() { app::WindowsPrinterService::setBackend(nullptr); }

    void pendingJobThatSucceedsClosesTheDialog()
    {
        const PrintResult pending;
        // The dialog gets a copy of `pending`, yet completing the test's own object below reaches
        // it: copies share one result.
        PrinterFailureDialog *dialog = open(pending);
        QVERIFY(dialog);
        QVERIFY(dialog->isWaiting());
        QCOMPARE(dialog->statusMessage(), QStringLiteral("งานเดิมยังทำงานเบื้องหลัง"));
        QVERIFY(!dialog->retryButton()->isEnabled());
        pending.complete(true);
        QTRY_COMPARE(openDialogs(*window), 0);
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), QStringLiteral("พิมพ์สำเร็จ"));
        // Zero retries shows that the dialog closed because the earlier job ended well, not
        // because the job was printed a second time.
        QCOMPARE(retries, 0);
    }

    void pendingJobThatFailsLetsTheUserRetry()
    {
        const PrintResult pending;
        PrinterFailureDialog *dialog = open(pending);
        QVERIFY(dialog);
        pending.complete(false);
        // Checked with no wait in between: the dialog has to leave its waiting state within
        // complete() itself.
        QVERIFY(!dialog->isWaiting());
        QCOMPARE(dialog->statusMessage(), QStringLiteral("เครื่องพิมพ์ยังไม่ตอบรับ"));
        QVERIFY(dialog->retryButton()->isEnabled());
        QCOMPARE(dialog->retryButton()->accessibleName(), QStringLiteral("ลองพิมพ์อีกครั้ง"));
    }

    void twoFailuresAtOnceOpenOneDialog()
    {
        PrinterFailureDialog::show(kBrand, window.get(), retryJob(), QStringLiteral("a"));
        PrinterFailureDialog::show(kBrand, window.get(), retryJob(), QStringLiteral("b"));
        QTRY_COMPARE(openDialogs(*window), 1);
        // QTRY_COMPARE passes as soon as the count is 1, when a second dialog could still be on
        // its way. The pause gives it time to show up before counting again.
        QTest::qWait(100);
        QCOMPARE(openDialogs(*window), 1);
        // Unlike openDialogs, this also counts a dialog that is closing, so one opened and quickly
        // dismissed would be noticed.
        QCOMPARE(window->findChildren<PrinterFailureDialog *>().size(), 1);
    }

    void noUsbPrinterChosenSavesNothing()
    {
        PrinterFailureDialog *dialog = open();
        QVERIFY(dialog);
        // No printer installed: nothing to choose in mode "usb".
        QCOMPARE(dialog->printerBox()->placeholderText(), QStringLiteral("ไม่พบเครื่องพิมพ์ที่เชื่อมต่อ"));
        // The retry ends at the missing choice, before saving and before the job: the status asks
        // for a printer, the counter stays at 0 and the database has no row.
        testing::await(dialog->retry());
        QCOMPARE(dialog->statusMessage(), QStringLiteral("กรุณาเลือกเครื่องพิมพ์ USB"));
        QCOMPARE(retries, 0);
        QVERIFY(testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand)).is_null());
    }

    // An address that is none (a scanned code, a mistyped one) would fail every later print: it is refused
    // beside the field, and neither saved nor printed to; the choice's own save refuses it too.
    void aWrongAddressIsRefusedBesideTheField_data()
    {
        // The rows cover three ways to be wrong: only spaces, which is not empty until trimmed,
        // digits without a dot, and an address one part short.
        QTest::addColumn<QString>("address");
        QTest::newRow("blank") << "   ";
        QTest::newRow("a scanned code") << "8850000000012";
        QTest::newRow("three parts") << "192.168.1";
    }

    void aWrongAddressIsRefusedBesideTheField()
    {
        QFETCH(QString, address);
        // The saved address does two things: it makes the dialog open in mode "wifi", and it is
        // the value that must still be there after the refusal.
        PreferencesStore::instance().setString(QStringLiteral("printer_ip_b1"), QStringLiteral("192.168.1.50"));
        PrinterFailureDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), QStringLiteral("wifi"));
        dialog->addressField()->setText(address);
        testing::await(dialog->retry());
        // The expected text is taken from the rule itself, so a change of its wording needs no
        // change here, while the dialog must show exactly what the rule says.
        const std::optional<QString> reason = app::printerAddressProblem(address);
        QVERIFY(reason);
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("addressError"));
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->text(), *reason);
        QCOMPARE(retries, 0);
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("printer_ip_b1")),
                 std::optional<QString>(QStringLiteral("192.168.1.50")));
        QVERIFY(testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand)).is_null());

        // Calls the save directly, past the dialog's own check. It must give the same reason back
        // and leave the database without a row, so another caller cannot store a bad address
        // either.
        const std::optional<QString> refused =
            testing::await(app::PrinterFailureChoice::save(kBrand, QStringLiteral("wifi"), address, std::nullopt, 1));
        QCOMPARE(refused, reason);
        QVERIFY(testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand)).is_null());
    }

    // It opens by itself, over whatever the cashier was doing: what is typed then (a scanner's code and its
    // Enter) does not land in the address, which stays as it was.
    void itOpensWithTheKeyboardInNoField()
    {
        PreferencesStore::instance().setString(QStringLiteral("printer_ip_b1"), QStringLiteral("192.168.1.50"));
        // Qt reports a focus widget only while a window of the application is active; without
        // this, focusWidget() could stay null and the keys would have no target.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        PrinterFailureDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(dialog->addressField()->isVisible());
        QVERIFY(testing::waitUntil([] { return QApplication::focusWidget() != nullptr; }, "the keyboard placed"));
        QVERIFY(QApplication::focusWidget() != dialog->addressField());
        // The keys go to whichever widget has the focus, as a scanner's would, rather than to a
        // widget the test picks.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8850000000012"));
        QCOMPARE(dialog->addressField()->text(), QStringLiteral("192.168.1.50"));
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("printer_ip_b1")),
                 std::optional<QString>(QStringLiteral("192.168.1.50")));
    }

    void usbRetryDropsTheNetworkAndBluetoothPrinters()
    {
        // The receipt printer is second in the list on purpose: a pick that just took the first
        // entry would choose "Office" and fail the check below.
        spooler->installed = {"Office", "POS-58"};
        PreferencesStore &prefs = PreferencesStore::instance();
        prefs.setString(QStringLiteral("printer_ip_b1"), QStringLiteral("192.168.1.50"));
        prefs.setString(QStringLiteral("printer_mac_b1"), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        PrinterFailureDialog *dialog = open();
        QVERIFY(dialog);
        // It opens on the network printer the job went to; the user switches to USB.
        QCOMPARE(dialog->mode(), QStringLiteral("wifi"));
        dialog->setMode(QStringLiteral("usb"));
        QCOMPARE(dialog->printerBox()->currentText(), QStringLiteral("POS-58")); // the automatic pick
        testing::await(dialog->retry());
        QCOMPARE(retries, 1);
        QTRY_COMPARE(openDialogs(*window), 0);
        // The keys must be gone, not merely empty, whereas the database row keeps its columns and
        // holds empty strings in them.
        QVERIFY(!prefs.containsKey(QStringLiteral("printer_ip_b1")));
        QVERIFY(!prefs.containsKey(QStringLiteral("printer_mac_b1")));
        const Json row = testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand));
        QCOMPARE(row["ip"], "");
        QCOMPARE(row["mac"], "");
        QCOMPARE(row["windows_printer_name"], "POS-58");
        // The next print goes to the spooler printer.
        const auto settings = testing::await(app::PrinterService::_loadPrinterSettings(kBrand));
        // The whole list is compared, so the spooler must be the only transport: a network or
        // Bluetooth entry left behind it would fail too.
        QCOMPARE(app::PrinterService::_transportOrder(settings),
                 QList<app::PrinterService::Transport>{app::PrinterService::Transport::spooler});
    }

    void wifiRetryThatFailsAgainKeepsTheDialog()
    {
        retryResult = false;
        PrinterFailureDialog *dialog = open();
        QVERIFY(dialog);
        dialog->setMode(QStringLiteral("wifi"));
        // The spaces around the address are part of the test: it is accepted, and the preference
        // compared below holds it without them.
        dialog->addressField()->setText(QStringLiteral(" 192.168.1.77 "));
        testing::await(dialog->retry());
        QCOMPARE(retries, 1);
        QCOMPARE(openDialogs(*window), 1);
        QCOMPARE(dialog->statusMessage(), QStringLiteral("เครื่องพิมพ์ยังไม่ตอบรับ"));
        // The choice is saved even though the print failed again, so the next print already goes
        // to the new address. The printer name in the row is empty because this choice replaces a
        // spooler printer.
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("printer_ip_b1")),
                 std::optional<QString>(QStringLiteral("192.168.1.77")));
        const Json row = testing::await(app::DatabaseHelper::instance().getPrinterSettings(kBrand));
        QCOMPARE(row["windows_printer_name"], "");
    }

    // The field and the dialog both hear an Enter typed in the address; a key held down repeats it. One
    // retry must come of it, not one per listener or per repeat.
    void enterInTheAddressFieldRetriesOnce()
    {
        // A failing job keeps the dialog open, so a second retry would still have somewhere to
        // come from and be counted; success would close it and could hide the fault.
        retryResult = false;
        PrinterFailureDialog *dialog = open();
        QVERIFY(dialog);
        dialog->setMode(QStringLiteral("wifi"));
        dialog->addressField()->setText(QStringLiteral("127.0.0.1"));
        QTest::keyClick(dialog->addressField(), Qt::Key_Return);
        // The last argument marks the event as an auto-repeat, which keyClick cannot do, so the
        // held key is built by hand and sent straight to the field.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(dialog->addressField(), &held);
        QTRY_COMPARE(dialog->statusMessage(), QStringLiteral("เครื่องพิมพ์ยังไม่ตอบรับ"));
        // The count is read only once the status has arrived and saving is over; read earlier, it
        // could miss a retry still under way.
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(retries, 1);
    }
};

PLATTERA_TEST_MAIN(TestPrinterFailureDialog)
#include "tst_printer_failure_dialog.moc"
