// The PromptPay dialog: the code on screen, its two print buttons, confirm and cancel.
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/promptpay_modal.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using app::pos::PromptPayModal;

namespace {

// The code as a scanner reads it off the screen (zbarimg needs a quiet zone around it).
QString scanned(const QPixmap &picture)
{
    // Without zbarimg the result is an empty string, so a caller that wants a real comparison has
    // to look for the tool first.
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        return QString();
    // The margin is 40 white pixels on each side: a code 200 pixels wide is drawn at (40, 40) in
    // an image 280 wide.
    QImage framed(picture.width() + 80, picture.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is complete before
    // the image is saved.
    QPainter(&framed).drawPixmap(40, 40, picture);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    framed.save(file);
    QProcess process;
    // --raw leaves out the symbol type zbarimg otherwise prints before the data, so the output
    // compares directly with the payload once its closing line break is trimmed.
    process.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Carries the one signal a held print waits on; awaiting a signal takes a QObject, and keeping it
// here lets HeldPrint stay a plain struct.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// A print action that runs until released, so the dialog can be looked at meanwhile.
struct HeldPrint {
    // Counted on entry, before any waiting, so a test can see that a print has begun while it is
    // still held.
    int started = 0;
    bool released = false;
    bool throws = false;
    Gate gate;
    void release()
    {
        // Set before the signal goes out: a print started later sees the flag and does not wait
        // for a signal that has already passed.
        released = true;
        emit gate.opened();
    }
    // The function points at this HeldPrint, and a suspended run reads that pointer again when it
    // wakes, so both the struct and the function object must live until the run ends.
    PromptPayModal::Action action()
    {
        return [this]() -> QCoro::Task<> {
            ++started;
            // With `released` set beforehand nothing suspends: the run goes straight on to its end
            // or its throw.
            if (!released)
                co_await qCoro(&gate, &Gate::opened);
            if (throws)
                throw std::runtime_error("printer gone");
        };
    }
};

} // namespace

class TestPromptPayModal : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;

    // A payment of 100 to a mobile number whose confirmations add up in `confirmed`.
    static PromptPayModal::Options counted(int &confirmed)
    {
        // The callback refers to the caller's counter, which must therefore outlive the dialog and
        // the task that shows it.
        PromptPayModal::Options options;
        options.promptPayId = QStringLiteral("0812345678");
        options.amount = 100;
        options.onConfirm = [&confirmed]() -> QCoro::Task<> {
            ++confirmed;
            co_return;
        };
        return options;
    }

    static QPushButton *button(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    }

private slots:
    // Runs before each test and each data row, so no dialog or overlay carries over from one to
    // the next.
    void init()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1024, 720);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
    }

    void cleanup()
    {
        // Cleared while the window still stands, so the registered root never refers to an overlay
        // whose window is gone.
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    // An empty `fields` list marks an id that must be refused; otherwise each entry is a piece the
    // payload must contain.
    void theCodeOnScreenIsThePaymentRequest_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QStringList>("fields");
        // A field is a two-digit tag, a two-digit length and the value. 0812345678 loses its
        // leading 0 and gains 0066, which makes 13 characters: 01, 13, 0066812345678. The amount
        // 150.0 is written 150.00, six characters: 54, 06, 150.00.
        QTest::newRow("mobile number") << "0812345678" << 150.0
                                       << QStringList{"0016A000000677010111", "01130066812345678", "5406150.00", "5303764"};
        // A 13-digit id goes in unchanged under tag 02 instead of 01, and 42.5 becomes 42.50, so
        // its length is 05.
        QTest::newRow("13-digit id") << "1234567890123" << 42.5
                                     << QStringList{"0016A000000677010111", "02131234567890123", "540542.50"};
        // Separators are dropped before the digits are counted, so this gives the same field as
        // the plain number.
        QTest::newRow("dashes and spaces") << "081-234 5678" << 150.0 << QStringList{"01130066812345678"};
        QTest::newRow("nine digits") << "081-234567" << 150.0 << QStringList{};
        QTest::newRow("letters") << "abc-xyz" << 150.0 << QStringList{};
        QTest::newRow("digits among letters") << "08a1234567b89" << 150.0 << QStringList{};
    }

    void theCodeOnScreenIsThePaymentRequest()
    {
        QFETCH(QString, id);
        QFETCH(double, amount);
        QFETCH(QStringList, fields);
        PromptPayModal::Options options;
        options.promptPayId = id;
        options.amount = amount;
        PromptPayModal dialog(options);
        auto *qr = dialog.findChild<QLabel *>(QStringLiteral("PromptPayQr"));
        if (fields.isEmpty()) {
            // No QR: the reason in Thai, and nothing to confirm or print.
            QVERIFY2(qr->text().contains(QStringLiteral("10 หลัก")), qPrintable(qr->text()));
            QVERIFY(qr->pixmap().isNull());
            // The dialog is never shown in this test, so isVisible() would be false for every
            // button; isHidden() tells which ones were hidden on purpose.
            for (const char *name : {"PromptPayConfirmButton", "PromptPayPrintQrButton", "PromptPayPrintItemsButton"})
                QVERIFY2(dialog.findChild<QPushButton *>(QLatin1String(name))->isHidden(), name);
            QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("PromptPayCancelButton"))->isHidden());
            return;
        }
        // Two links are checked: the payload holds the expected fields, and further down the
        // picture decodes to that same payload.
        const QString payload = PromptPayModal::payloadFor(id, amount);
        for (const QString &field : fields)
            QVERIFY2(payload.contains(field), qPrintable(payload + " lacks " + field));
        QVERIFY(payload.startsWith(QStringLiteral("000201010211")));
        // The skip comes after the payload checks, so those still run on a machine without the
        // tool.
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QSKIP("zbarimg is not installed (scripts/setup installs it)");
        QCOMPARE(scanned(qr->pixmap()), payload);
    }

    // Either print button runs its own action; while it runs all four buttons are held, and confirming
    // does nothing.
    void aPrintHoldsTheButtonsUntilItEnds_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<bool>("withItems");
        QTest::newRow("QR only") << "PromptPayPrintQrButton" << false;
        QTest::newRow("with items") << "PromptPayPrintItemsButton" << true;
    }

    void aPrintHoldsTheButtonsUntilItEnds()
    {
        QFETCH(QString, buttonName);
        QFETCH(bool, withItems);
        // Declared before the options and the task that refer to them, and so destroyed after
        // them.
        HeldPrint qrOnly, items;
        int confirmed = 0;
        PromptPayModal::Options options = counted(confirmed);
        options.onPrintQrOnly = qrOnly.action();
        options.onPrintWithItems = items.action();
        // The task is kept because it finishes only with the dialog; the dialog itself is looked
        // for with retries, as it need not exist when show() returns.
        auto shown = PromptPayModal::show(_window.get(), options);
        PromptPayModal *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<PromptPayModal *>()));
        QTest::mouseClick(dialog->findChild<QPushButton *>(buttonName), Qt::LeftButton);
        HeldPrint &run = withItems ? items : qrOnly;
        QCOMPARE(run.started, 1);
        // The other action's counter is checked too, so two buttons wired the wrong way round
        // would fail here.
        QCOMPARE((withItems ? qrOnly : items).started, 0);
        QVERIFY(dialog->isPrinting());
        for (const char *name : {"PromptPayPrintQrButton", "PromptPayPrintItemsButton", "PromptPayCancelButton",
                                 "PromptPayConfirmButton"})
            QVERIFY2(!button(dialog, name)->isEnabled(), name);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(!app::ResponsiveModal::of(dialog)->isClosing());

        // Wakes the suspended action; the dialog then has to leave its printing state and give the
        // buttons back.
        run.release();
        QTRY_VERIFY(!dialog->isPrinting());
        QVERIFY(button(dialog, "PromptPayConfirmButton")->isEnabled());
        QTest::mouseClick(button(dialog, "PromptPayConfirmButton"), Qt::LeftButton);
        // Waits for the dialog to finish, so the count below includes a confirmation that runs
        // after the click returns.
        testing::await(std::move(shown));
        QCOMPARE(confirmed, 1);
    }

    // That the money came is the cashier's own press: an Enter that reaches the dialog, wherever the
    // keyboard is in it, confirms nothing; Space on the confirm button, once the cashier has put the
    // keyboard there, does.
    void onlyTheCashiersPressConfirms()
    {
        int confirmed = 0;
        auto shown = PromptPayModal::show(_window.get(), counted(confirmed));
        PromptPayModal *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<PromptPayModal *>()));
        QPushButton *confirm = button(dialog, "PromptPayConfirmButton");
        // Both places are tried because a focused button may treat Enter differently from the
        // dialog around it; Return and the keypad's Enter are separate keys in Qt.
        for (QWidget *target : {static_cast<QWidget *>(dialog), static_cast<QWidget *>(confirm)}) {
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            QVERIFY(!app::ResponsiveModal::of(dialog)->isClosing());
        }
        // Still zero here, so the single confirmation counted at the end can only come from Space.
        QCOMPARE(confirmed, 0);
        QTest::keyClick(confirm, Qt::Key_Space);
        testing::await(std::move(shown));
        QCOMPARE(confirmed, 1);
    }

    void cancelPaysNothing()
    {
        int confirmed = 0;
        PromptPayModal::Options options = counted(confirmed);
        auto shown = PromptPayModal::show(_window.get(), options);
        PromptPayModal *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<PromptPayModal *>()));
        QTest::mouseClick(button(dialog, "PromptPayCancelButton"), Qt::LeftButton);
        testing::await(std::move(shown));
        QCOMPARE(confirmed, 0);
        // Retried, since the dialog may be deleted a little after its task has finished.
        QTRY_COMPARE(_window->findChildren<PromptPayModal *>().size(), 0);

        // No id set: a message, and no dialog.
        options.promptPayId = PromptPayModal::kNotSet;
        // Nobody presses anything here: the task has to finish by itself, or this wait would not
        // succeed.
        testing::await(PromptPayModal::show(_window.get(), options));
        QTRY_VERIFY(app::AppToast::current());
        QCOMPARE(_window->findChildren<PromptPayModal *>().size(), 0);
    }

    // A print that fails with an error is handed on for the printer-failure dialog, with the button it
    // came from, and the dialog can be used again.
    void aFailedPrintIsHandedOn()
    {
        HeldPrint items;
        // Both flags are set before the click, so the action throws at once without waiting on the
        // gate.
        items.throws = true;
        items.released = true;
        QList<bool> failures;
        PromptPayModal::Options options;
        options.promptPayId = QStringLiteral("0812345678");
        options.amount = 100;
        options.onPrintWithItems = items.action();
        options.onPrintError = [&failures](bool withItems) -> QCoro::Task<> {
            failures << withItems;
            co_return;
        };
        // Built directly instead of through show(), so there is no task to await and the test can
        // end with the dialog still open.
        auto *dialog = new PromptPayModal(options, _window.get());
        QTest::mouseClick(button(dialog, "PromptPayPrintItemsButton"), Qt::LeftButton);
        // Comparing the whole list checks two things: the error was handed on exactly once, and as
        // a print with items.
        QTRY_COMPARE(failures, QList<bool>{true});
        QVERIFY(!dialog->isPrinting());
        QVERIFY(button(dialog, "PromptPayConfirmButton")->isEnabled());
    }
};

// The .moc included below holds the meta-object code of the Q_OBJECT classes declared in this
// source, Gate among them; without it the program does not link.
PLATTERA_TEST_MAIN(TestPromptPayModal)
#include "tst_promptpay_modal.moc"
