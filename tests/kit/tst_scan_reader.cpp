// A scanner types as a keyboard does, wherever the keyboard is, and is told from a person by the pace of its
// keys. Its code is read whole (capitals come with their Shift, symbols, a wireless scanner's pace and a late
// Enter included) and looked up where scans are looked up; a field made for codes takes it and does its own
// look-up; any other field keeps what it held, and no form around it sees the Enter. A person's keys land as
// they are typed, Tab and Enter included, however quick the typist.
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_field.h"
#include "app/kit/scan_policy.h"
#include "app/kit/scan_reader.h"
#include "app/kit/toast_card.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using testing::KeyTyping;

namespace {

// A screen that takes scans into its code field, and beside it a text field of another kind and a field
// made for codes; each field's Enter is counted with the text it saw.
struct ScanningScreen {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *code = new QLineEdit(window.get());
    QLineEdit *name = new QLineEdit(window.get());
    QLineEdit *search = new QLineEdit(window.get());
    QPushButton *button = new QPushButton(QStringLiteral("ตกลง"), window.get());
    QStringList lookedUp, names, searched;
    int pressed = 0;

    ScanningScreen()
    {
        auto *layout = new QVBoxLayout(window.get());
        for (QWidget *widget : {static_cast<QWidget *>(code), static_cast<QWidget *>(name),
                                static_cast<QWidget *>(search), static_cast<QWidget *>(button)})
            layout->addWidget(widget);
        app::takeScansInto(window.get(), code);
        app::typeScansInto(search);
        QObject::connect(code, &QLineEdit::returnPressed, code, [this] {
            lookedUp << code->text();
            code->clear();
        });
        QObject::connect(name, &QLineEdit::returnPressed, name, [this] { names << name->text(); });
        QObject::connect(search, &QLineEdit::returnPressed, search, [this] { searched << search->text(); });
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++pressed; });
    }

    QWindow *handle() const { return window->windowHandle(); }

    bool show()
    {
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    QWidget *fieldNamed(const QString &which) const
    {
        if (which == QLatin1String("code"))
            return code;
        if (which == QLatin1String("name"))
            return name;
        if (which == QLatin1String("search"))
            return search;
        return button;
    }
};

bool focusOn(QWidget *widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    return testing::waitUntil([widget] { return QApplication::focusWidget() == widget; }, "the keyboard on the field");
}

// Once no scan is being read any more.
bool keysLetGo()
{
    return testing::waitUntil([] { return !app::scanUnderWay(); }, "the scan's keys let go");
}

} // namespace

class TestScanReader : public QObject {
    Q_OBJECT

private slots:
    // The reader starts with the application, from the scan keys' own code: linked in by any use of it.
    void initTestCase() { QVERIFY(!app::pageScanRefusal().isEmpty()); }

    void cleanup()
    {
        app::AppToast::hide();
        testing::KeyTyping::forget();
        testing::KeyTyping::markRepeats = true;
    }

    // The whole code, however a scanner types it and wherever the keyboard is outside a field made for codes:
    // looked up once in the screen's code field, in place of what was typed there long before; the field the
    // keyboard was in keeps what it held and its Enter does nothing.
    void aCodeIsReadWhole_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<int>("enterAfter");
        QTest::addColumn<int>("gap");
        const int wired = int(KeyTyping::kScannerGapMs);
        const int wireless = int(KeyTyping::kWirelessGapMs);
        QTest::newRow("capitals, in the code field") << QStringLiteral("SKU-010") << QStringLiteral("code") << 5 << wired;
        QTest::newRow("a capital inside digits") << QStringLiteral("88500A0000010") << QStringLiteral("code") << 5 << wired;
        QTest::newRow("symbols") << QStringLiteral("PLT-AB12/x.y_z+1") << QStringLiteral("code") << 5 << wired;
        QTest::newRow("a space inside") << QStringLiteral("AB 12") << QStringLiteral("code") << 5 << wired;
        QTest::newRow("a space after") << QStringLiteral("SKU-010 ") << QStringLiteral("code") << 5 << wired;
        QTest::newRow("Enter 0.15 s late") << QStringLiteral("SKU-011") << QStringLiteral("code") << 150 << wired;
        QTest::newRow("Enter 0.4 s late") << QStringLiteral("8850000000002") << QStringLiteral("code") << 400 << wired;
        QTest::newRow("a wireless scanner's pace") << QStringLiteral("SKU-011") << QStringLiteral("code") << 30 << wireless;
        QTest::newRow("keyboard in another field") << QStringLiteral("SKU-012") << QStringLiteral("name") << 5 << wired;
        QTest::newRow("keyboard in another field, Enter 0.15 s late")
            << QStringLiteral("SKU-012") << QStringLiteral("name") << 150 << wired;
        QTest::newRow("keyboard in another field, Enter 0.4 s late")
            << QStringLiteral("SKU-012") << QStringLiteral("name") << 400 << wired;
        QTest::newRow("keyboard in another field, a wireless scanner")
            << QStringLiteral("8850000000002") << QStringLiteral("name") << 30 << wireless;
        QTest::newRow("keyboard on a button") << QStringLiteral("SKU-012") << QStringLiteral("button") << 5 << wired;
        QTest::newRow("keyboard on a button, Enter 0.4 s late")
            << QStringLiteral("SKU-012") << QStringLiteral("button") << 400 << wired;
        QTest::newRow("keyboard on a button, a wireless scanner")
            << QStringLiteral("SKU-012") << QStringLiteral("button") << 30 << wireless;
        // A shop's own short codes: two keys or three that never overlap, and their Enter however late within
        // the limit, make a scan.
        for (const QString &keyboard : {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("button")})
            for (const int late : {5, 60, 150, 300}) {
                QTest::addRow("12, keyboard in %s, Enter after %d ms", qPrintable(keyboard), late)
                    << QStringLiteral("12") << keyboard << late << wired;
                QTest::addRow("A12, keyboard in %s, Enter after %d ms", qPrintable(keyboard), late)
                    << QStringLiteral("A12") << keyboard << late << wired;
            }
    }

    void aCodeIsReadWhole()
    {
        QFETCH(QString, code);
        QFETCH(QString, keyboard);
        QFETCH(int, enterAfter);
        QFETCH(int, gap);
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.code));
        // A stray key typed long before: the scan replaces it.
        KeyTyping::typeByHand(screen.handle(), QStringLiteral("7"));
        QVERIFY(testing::waitUntil([&] { return screen.code->text() == QLatin1String("7"); }, "the stray 7"));
        screen.name->setText(QStringLiteral("PO-1"));
        QWidget *at = screen.fieldNamed(keyboard);
        QVERIFY(focusOn(at));

        KeyTyping::scan(screen.handle(), code, true, false, ulong(enterAfter), ulong(gap));
        QVERIFY(testing::waitUntil([&] { return !screen.lookedUp.isEmpty(); }, "the code looked up"));
        QCoreApplication::processEvents();
        QCOMPARE(screen.lookedUp, QStringList{code.trimmed()});
        QCOMPARE(screen.name->text(), QStringLiteral("PO-1"));
        QVERIFY(screen.names.isEmpty());
        QCOMPARE(screen.pressed, 0);
    }

    // A field made for codes (a search, a product's barcode) takes the scan in place of its text, and its own
    // look-up runs once; the Enter never reaches the form around it, whose default button stays unpressed.
    // In a form's other fields the scan changes nothing and is refused in words.
    void aFormsFieldsAndAScan_data()
    {
        QTest::addColumn<bool>("codeField");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("enterAfter");
        for (const int late : {5, 150, 400}) {
            QTest::addRow("a field made for codes, Enter after %d ms", late) << true << QStringLiteral("PLT-AB12") << late;
            QTest::addRow("a name field, Enter after %d ms", late) << false << QStringLiteral("PLT-AB12") << late;
        }
        for (const int late : {60, 300}) {
            QTest::addRow("a name field, 12 and Enter after %d ms", late) << false << QStringLiteral("12") << late;
            QTest::addRow("a name field, 123 and Enter after %d ms", late) << false << QStringLiteral("123") << late;
        }
    }

    void aFormsFieldsAndAScan()
    {
        QFETCH(bool, codeField);
        QFETCH(QString, code);
        QFETCH(int, enterAfter);
        QDialog form;
        auto *field = new QLineEdit(QStringLiteral("old"), &form);
        auto *save = new QPushButton(QStringLiteral("บันทึก"), &form);
        save->setDefault(true);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(field);
        layout->addWidget(save);
        if (codeField)
            app::typeScansInto(field);
        // What a form keeps of the field, from its edits.
        QString kept = field->text();
        connect(field, &QLineEdit::textEdited, &form, [&](const QString &text) { kept = text; });
        int saved = 0, enters = 0;
        connect(save, &QPushButton::clicked, &form, [&] { ++saved; });
        connect(field, &QLineEdit::returnPressed, &form, [&] { ++enters; });
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(focusOn(field));

        field->end(false);
        KeyTyping::scan(form.windowHandle(), code, true, false, ulong(enterAfter));
        if (codeField) {
            QVERIFY(testing::waitUntil([&] { return enters > 0; }, "the field's look-up"));
            QCOMPARE(field->text(), code);
        } else {
            QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the refusal"));
            QCOMPARE(field->text(), QStringLiteral("old"));
        }
        QCoreApplication::processEvents();
        QCOMPARE(kept, field->text());
        QCOMPARE(enters, codeField ? 1 : 0);
        QCOMPARE(saved, 0);
        QVERIFY(form.isVisible());
    }

    // A person's keys are theirs: typed by hand, their last ones and Enter as fast as a scanner's, the whole
    // text is what Enter looks up, in the code field and in any other; a key and a quick Enter are a person's
    // too.
    void aPersonsTypingIsTheirs_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("slow");
        QTest::addColumn<QString>("fast");
        QTest::addColumn<int>("enterAfter");
        // In a field made for codes, keys and an Enter that follow a person's are that person's typing.
        QTest::newRow("code field, last two keys fast") << QStringLiteral("code") << QStringLiteral("88500000000")
                                                        << QStringLiteral("12") << 5;
        QTest::newRow("search, last keys fast") << QStringLiteral("search") << QStringLiteral("lat")
                                                << QStringLiteral("te") << 5;
        // Typed 60 ms a key from the first, and Enter 0.25 s later: a quick typist's password.
        QTest::newRow("name field, typed 60 ms a key, Enter late") << QStringLiteral("name60") << QString()
                                                                   << QStringLiteral("plattera1234") << 250;
        // A quick typist's keys are 76 ms apart (as xdotool types with a 150 ms delay), under a scanner's gap.
        QTest::newRow("code field, typed 76 ms a key") << QStringLiteral("code76") << QStringLiteral("88500000000")
                                                       << QStringLiteral("10") << 5;
    }

    void aPersonsTypingIsTheirs()
    {
        QFETCH(QString, field);
        QFETCH(QString, slow);
        QFETCH(QString, fast);
        QFETCH(int, enterAfter);
        ScanningScreen screen;
        QVERIFY(screen.show());
        const bool quick = field == QLatin1String("code76");
        const bool lateEnter = field == QLatin1String("name60");
        if (quick)
            field = QStringLiteral("code");
        if (lateEnter)
            field = QStringLiteral("name");
        auto *at = static_cast<QLineEdit *>(screen.fieldNamed(field));
        QVERIFY(focusOn(at));

        KeyTyping::typeByHand(screen.handle(), slow, quick ? 76 : 150);
        if (lateEnter) {
            KeyTyping::wait(KeyTyping::kBeforeScanMs);
            KeyTyping::typeByHand(screen.handle(), fast, 60);
        } else {
            KeyTyping::typeByHand(screen.handle(), fast, slow.isEmpty() ? KeyTyping::kBeforeScanMs : quick ? 88 : 5);
        }
        KeyTyping::key(screen.handle(), Qt::Key_Return, QStringLiteral("\r"), ulong(enterAfter));
        const QStringList &entered = field == QLatin1String("code")   ? screen.lookedUp
                                     : field == QLatin1String("name") ? screen.names
                                                                      : screen.searched;
        QVERIFY(testing::waitUntil([&] { return !entered.isEmpty(); }, "the field's Enter"));
        QCoreApplication::processEvents();
        QCOMPARE(entered, QStringList{slow + fast});
        if (field != QLatin1String("code"))
            QVERIFY(screen.lookedUp.isEmpty());
        QVERIFY(!app::AppToast::current());
    }

    // A person's roll is theirs whatever comes after it: keys at a scanner's pace, but two down at once, and an
    // Enter 0.1 to 0.3 s later do the field's Enter with the whole text, in a name field and in the code field
    // (long after the keys before, so nobody's typing was under way there).
    void aRollAndItsEnterAreAPersons_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rolled");
        QTest::addColumn<int>("enterAfter");
        for (const int late : {100, 300})
            QTest::addRow("a name, its last keys rolled, Enter after %d ms", late)
                << QStringLiteral("name") << QStringLiteral("Soms") << QStringLiteral("ri") << late;
        QTest::newRow("a password, its last four keys rolled, Enter after 250 ms")
            << QStringLiteral("name") << QStringLiteral("plattera") << QStringLiteral("1234") << 250;
        QTest::newRow("two keys rolled alone, Enter after 150 ms")
            << QStringLiteral("name") << QString() << QStringLiteral("50") << 150;
        QTest::newRow("the code field, its last keys rolled, Enter after 150 ms")
            << QStringLiteral("code") << QStringLiteral("88500") << QStringLiteral("12") << 150;
    }

    void aRollAndItsEnterAreAPersons()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, rolled);
        QFETCH(int, enterAfter);
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.fieldNamed(field)));

        KeyTyping::typeByHand(screen.handle(), typed, 150);
        KeyTyping::wait(KeyTyping::kBeforeScanMs);
        KeyTyping::typeRolling(screen.handle(), rolled, 0, int(rolled.size()));
        KeyTyping::enter(screen.handle(), ulong(enterAfter));
        const QStringList &entered = field == QLatin1String("code") ? screen.lookedUp : screen.names;
        QVERIFY(testing::waitUntil([&] { return !entered.isEmpty(); }, "the field's Enter"));
        QCoreApplication::processEvents();
        QCOMPARE(entered, QStringList{typed + rolled});
        QVERIFY(!app::AppToast::current());
    }

    // A quick typist's keys land as they are typed, each at once: a Tab moves the keyboard one field on and
    // types nothing, and the Enter right after the last key does what the form's Enter does, once.
    void aQuickTypistsKeysLandAsTyped_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("a barcode, Tab, a SKU") << QStringLiteral("885000000096") << QStringLiteral("TST-96");
        QTest::newRow("an e-mail, Tab, a password")
            << QStringLiteral("owner@plattera.test") << QStringLiteral("plattera1234");
        QTest::newRow("a price, Tab, a cost") << QStringLiteral("55") << QStringLiteral("30");
    }

    void aQuickTypistsKeysLandAsTyped()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QDialog form;
        auto *one = new QLineEdit(&form);
        auto *two = new QLineEdit(&form);
        auto *three = new QLineEdit(&form);
        auto *save = new QPushButton(QStringLiteral("บันทึก"), &form);
        save->setDefault(true);
        auto *layout = new QVBoxLayout(&form);
        for (QWidget *widget : {static_cast<QWidget *>(one), static_cast<QWidget *>(two),
                                static_cast<QWidget *>(three), static_cast<QWidget *>(save)})
            layout->addWidget(widget);
        // The first field is made for codes, as a product's barcode is.
        app::typeScansInto(one);
        QStringList saved;
        connect(save, &QPushButton::clicked, &form, [&] { saved << one->text() + QLatin1Char('|') + two->text(); });
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(focusOn(one));

        const ulong gap = KeyTyping::kQuickTypistGapMs;
        KeyTyping::typeByHand(form.windowHandle(), first, gap);
        // Each key is in the field as soon as it is delivered: nothing waits.
        QCOMPARE(one->text(), first);
        KeyTyping::typeByHand(form.windowHandle(), QStringLiteral("\t") + second, gap);
        QCOMPARE(two->text(), second);
        QCOMPARE(QApplication::focusWidget(), two);
        KeyTyping::enter(form.windowHandle(), gap);
        QCoreApplication::processEvents();
        QCOMPARE(saved, QStringList{first + QLatin1Char('|') + second});
        QCOMPARE(one->text(), first);
        QVERIFY(three->text().isEmpty());
        QVERIFY(!app::AppToast::current());
    }

    // Keys at a scanner's pace that no Enter ends in time: in a text field they are a quick typist's and stay
    // as typed, and a later Enter is that person's, doing the field's Enter with the whole text; with the
    // keyboard in no field they were never delivered and are refused in words, an Enter that comes still later
    // being the scanner's and pressing nothing. A Tab is no Enter: it never ends a scan, and moves the keyboard
    // once.
    void keysThatNoEnterEnds_data()
    {
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("inCode");
        QTest::addColumn<QString>("inName");
        QTest::addColumn<QString>("keys");
        for (const QString keys : {QStringLiteral("885000"), QStringLiteral("12")})
            for (const QString end : {QStringLiteral("Enter 0.5 s late"), QStringLiteral("Tab")}) {
                QTest::addRow("%s in a name field, %s", qPrintable(keys), qPrintable(end))
                    << QStringLiteral("name") << end << QString() << keys << keys;
                QTest::addRow("%s in the code field, %s", qPrintable(keys), qPrintable(end))
                    << QStringLiteral("code") << end << keys << QString() << keys;
                QTest::addRow("%s on a button, %s", qPrintable(keys), qPrintable(end))
                    << QStringLiteral("button") << end << QString() << QString() << keys;
            }
    }

    void keysThatNoEnterEnds()
    {
        QFETCH(QString, keyboard);
        QFETCH(QString, end);
        QFETCH(QString, inCode);
        QFETCH(QString, inName);
        QFETCH(QString, keys);
        ScanningScreen screen;
        QVERIFY(screen.show());
        QWidget *at = screen.fieldNamed(keyboard);
        QVERIFY(focusOn(at));

        KeyTyping::scan(screen.handle(), keys, false);
        QVERIFY(app::scanUnderWay());
        if (end == QLatin1String("Tab")) {
            KeyTyping::typeByHand(screen.handle(), QStringLiteral("\t"), KeyTyping::kScannerGapMs);
            QCoreApplication::processEvents();
            // One field on, from the field the keyboard was in.
            QWidget *next = keyboard == QLatin1String("code")   ? static_cast<QWidget *>(screen.name)
                            : keyboard == QLatin1String("name") ? static_cast<QWidget *>(screen.search)
                                                                : static_cast<QWidget *>(screen.code);
            QCOMPARE(QApplication::focusWidget(), next);
        } else {
            QVERIFY(keysLetGo());
            KeyTyping::enter(screen.handle(), 500);
        }
        QCoreApplication::processEvents();
        const bool entered = end != QLatin1String("Tab");
        QCOMPARE(screen.code->text(), entered && !inCode.isEmpty() ? QString() : inCode);
        QCOMPARE(screen.lookedUp, entered && !inCode.isEmpty() ? QStringList{inCode} : QStringList());
        QCOMPARE(screen.name->text(), inName);
        QCOMPARE(screen.names, entered && !inName.isEmpty() ? QStringList{inName} : QStringList());
        QCOMPARE(screen.pressed, 0);
        // Where the keys stay, they are there to be seen; with the keyboard in no field the cashier is told to
        // scan again.
        QCOMPARE(app::AppToast::current() != nullptr, inCode.isEmpty() && inName.isEmpty());
    }

    // A scanner's keys refused for want of their Enter, then a person's key and Enter: the Enter is the
    // person's, not the refused scan's, and looks their key up.
    void aPersonsEnterAfterARefusedScanIsTheirs()
    {
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.button));

        KeyTyping::scan(screen.handle(), QStringLiteral("885000"), false);
        QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the scan refused"));
        KeyTyping::typeByHand(screen.handle(), QStringLiteral("7"), 600);
        KeyTyping::enter(screen.handle(), 100);
        QVERIFY(testing::waitUntil([&] { return !screen.lookedUp.isEmpty(); }, "the person's key looked up"));
        QCOMPARE(screen.lookedUp, QStringList{QStringLiteral("7")});
        QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the scan refused"));
    }

    // A scanner's Enter, pressed a scanner's moment after a key already let go, presses nothing, whatever came
    // before it: a person's key held as the scan began, a pause inside the code, keys stamped alike in a busy
    // moment. The code is looked up whole, once, wherever the keyboard is; the name field keeps its text and
    // a person's own key, and no Enter of its own is done; the button is never pressed.
    void aScannersEnterEndsAScanWhateverCameBefore_data()
    {
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("arg");
        QTest::addColumn<QString>("named"); // the name field after it, with the keyboard there: a pattern
        for (const QString keyboard : {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("button")}) {
            const auto row = [&](const char *what, const QString &how, int arg, const QString &named) {
                QTest::addRow("%s, keyboard in %s", what, qPrintable(keyboard)) << keyboard << how << arg << named;
            };
            // Tapped (held 110 ms) that long before the scan's first key.
            for (const int before : {40, 60}) {
                // On a button Left moves the keyboard on.
                if (keyboard != QLatin1String("button"))
                    row(qPrintable(QStringLiteral("Left tapped %1 ms before").arg(before)), QStringLiteral("Left"), before, QStringLiteral("PO-"));
                row(qPrintable(QStringLiteral("5 tapped %1 ms before").arg(before)), QStringLiteral("5"), before, QStringLiteral("PO-5"));
                row(qPrintable(QStringLiteral("a tapped %1 ms before").arg(before)), QStringLiteral("a"), before, QStringLiteral("PO-a"));
            }
            row("Backspace tapped 40 ms before", QStringLiteral("Backspace"), 40, QStringLiteral("PO"));
            // Held 1.5 s, X repeating it from 0.5 s on, the scan a second into it.
            row("a held 1.5 s, its repeats marked", QStringLiteral("a held"), 1, QStringLiteral("PO-a+"));
            row("a held 1.5 s, its repeats unmarked", QStringLiteral("a held"), 0, QStringLiteral("PO-a+"));
            row("Backspace held 1.5 s", QStringLiteral("Backspace held"), 1, QString());
            for (const int pause : {60, 120, 300}) {
                row(qPrintable(QStringLiteral("a pause of %1 ms before the last key").arg(pause)), QStringLiteral("cut 1"), pause, QStringLiteral("PO-"));
                row(qPrintable(QStringLiteral("a pause of %1 ms before the last two keys").arg(pause)), QStringLiteral("cut 2"), pause, QStringLiteral("PO-"));
                row(qPrintable(QStringLiteral("a pause of %1 ms in the middle").arg(pause)), QStringLiteral("cut 7"), pause, QStringLiteral("PO-"));
            }
            row("sent in one go, repeats marked", QStringLiteral("alike"), 1, QStringLiteral("PO-"));
            row("sent in one go, repeats unmarked", QStringLiteral("alike"), 0, QStringLiteral("PO-"));
            // A key pressed and never let go (its release went elsewhere), the scan 0.6 s later.
            row("a key never let go", QStringLiteral("never let go"), 600, QStringLiteral("PO-7+"));
        }
    }

    void aScannersEnterEndsAScanWhateverCameBefore()
    {
        QFETCH(QString, keyboard);
        QFETCH(QString, how);
        QFETCH(int, arg);
        QFETCH(QString, named);
        ScanningScreen screen;
        QVERIFY(screen.show());
        screen.name->setText(QStringLiteral("PO-"));
        QVERIFY(focusOn(screen.fieldNamed(keyboard)));
        QWindow *window = screen.handle();
        const QString code = QStringLiteral("8850000000012");
        const auto keyOf = [](const QString &name) {
            return name.startsWith(QLatin1String("Left"))        ? std::pair(int(Qt::Key_Left), QString())
                   : name.startsWith(QLatin1String("Backspace")) ? std::pair(int(Qt::Key_Backspace), QStringLiteral("\b"))
                   : name.startsWith(QLatin1String("5"))         ? std::pair(int(Qt::Key_5), QStringLiteral("5"))
                                                                 : std::pair(int(Qt::Key_A), QStringLiteral("a"));
        };

        KeyTyping::wait(KeyTyping::kBeforeScanMs);
        if (how == QLatin1String("alike")) {
            KeyTyping::markRepeats = arg != 0;
            KeyTyping::scanAlike(window, code);
        } else if (how.startsWith(QLatin1String("cut"))) {
            const int tail = how.mid(4).toInt();
            KeyTyping::scan(window, code.left(code.size() - tail), false, true);
            KeyTyping::wait(ulong(arg));
            KeyTyping::scan(window, code.right(tail), true, true);
        } else if (how == QLatin1String("never let go")) {
            KeyTyping::hold(window, Qt::Key_7, QStringLiteral("7"), 0, 3'600'000);
            KeyTyping::wait(ulong(arg));
            KeyTyping::scan(window, code, true, true);
        } else if (how.endsWith(QLatin1String(" held"))) {
            KeyTyping::markRepeats = arg != 0;
            const auto [held, text] = keyOf(how);
            KeyTyping::hold(window, held, text, 0, 1500);
            KeyTyping::wait(1000);
            KeyTyping::scan(window, code, true, true);
        } else {
            const auto [held, text] = keyOf(how);
            KeyTyping::hold(window, held, text, 0, 110);
            KeyTyping::wait(ulong(arg));
            KeyTyping::scan(window, code, true, true);
        }
        KeyTyping::wait(KeyTyping::kBeforeScanMs);
        QVERIFY(testing::waitUntil([&] { return !screen.lookedUp.isEmpty(); }, "the code looked up"));
        QVERIFY(keysLetGo());
        QCoreApplication::processEvents();
        QCOMPARE(screen.lookedUp, QStringList{code});
        QVERIFY(screen.names.isEmpty());
        QCOMPARE(screen.pressed, 0);
        // The name field: as before, with only what a person's own key did there.
        const QString name = screen.name->text();
        const QString pattern = keyboard == QLatin1String("name") ? named : QStringLiteral("PO-");
        QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(pattern)).match(name).hasMatch(), qPrintable(name));
        QVERIFY2(!name.contains(QLatin1String("885")), qPrintable(name));
    }

    // A scanner's Enter after a single key: a scan cut short, refused in words; the key is taken back out of a
    // text field and typed nowhere, and nothing is looked up, entered or pressed.
    void aScannersEnterAfterOneKeyIsAScanCutShort_data()
    {
        QTest::addColumn<QString>("keyboard");
        for (const char *keyboard : {"name", "button"})
            QTest::newRow(keyboard) << QString::fromLatin1(keyboard);
    }

    void aScannersEnterAfterOneKeyIsAScanCutShort()
    {
        QFETCH(QString, keyboard);
        ScanningScreen screen;
        QVERIFY(screen.show());
        screen.name->setText(QStringLiteral("PO-"));
        QVERIFY(focusOn(screen.fieldNamed(keyboard)));

        KeyTyping::scan(screen.handle(), QStringLiteral("7"));
        QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the scan refused"));
        QVERIFY(keysLetGo());
        QCoreApplication::processEvents();
        QCOMPARE(screen.name->text(), QStringLiteral("PO-"));
        QVERIFY(screen.code->text().isEmpty());
        QVERIFY(screen.lookedUp.isEmpty());
        QVERIFY(screen.names.isEmpty());
        QCOMPARE(screen.pressed, 0);
    }

    // An Enter pressed while the last key is still down is a person's, however soon after it and however
    // long that key is held: the field's own Enter, with the whole text.
    void anEnterOverTheLastKeyIsAPersons_data()
    {
        QTest::addColumn<int>("enterAfter");
        QTest::newRow("20 ms after the last key") << 20;
        QTest::newRow("150 ms after the last key") << 150;
    }

    void anEnterOverTheLastKeyIsAPersons()
    {
        QFETCH(int, enterAfter);
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.name));

        KeyTyping::wait(KeyTyping::kBeforeScanMs);
        KeyTyping::key(screen.handle(), Qt::Key_1, QStringLiteral("1"), 0);
        KeyTyping::hold(screen.handle(), Qt::Key_2, QStringLiteral("2"), KeyTyping::kScannerGapMs, 300);
        KeyTyping::enter(screen.handle(), ulong(enterAfter));
        QVERIFY(testing::waitUntil([&] { return !screen.names.isEmpty(); }, "the field's Enter"));
        QCOMPARE(screen.names, QStringList{QStringLiteral("12")});
        QVERIFY(screen.lookedUp.isEmpty());
        QVERIFY(!app::AppToast::current());
    }

    // A keypad's 00 and 000 keys (zeros a few milliseconds apart, each let go before the next) after a
    // person's digit are that person's typing, in a field and on a keypad, and their Enter is theirs.
    void aKeypadsZerosAfterADigitAreThePersons_data()
    {
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<QString>("zeros");
        for (const char *keyboard : {"name", "button"})
            for (const char *zeros : {"00", "000"})
                QTest::addRow("%s after 1, keyboard in %s", zeros, keyboard)
                    << QString::fromLatin1(keyboard) << QString::fromLatin1(zeros);
    }

    void aKeypadsZerosAfterADigitAreThePersons()
    {
        QFETCH(QString, keyboard);
        QFETCH(QString, zeros);
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.fieldNamed(keyboard)));

        KeyTyping::typeByHand(screen.handle(), QStringLiteral("1"), KeyTyping::kBeforeScanMs);
        KeyTyping::wait(300);
        KeyTyping::scan(screen.handle(), zeros, false, true, 0, KeyTyping::kScannerGapMs);
        KeyTyping::enter(screen.handle(), 300);
        // On the button the keys went on to the screen's code field, whose Enter looks them up.
        const QStringList &entered = keyboard == QLatin1String("name") ? screen.names : screen.lookedUp;
        QVERIFY(testing::waitUntil([&] { return !entered.isEmpty(); }, "the person's Enter"));
        QCOMPARE(entered, QStringList{QStringLiteral("1") + zeros});
        QVERIFY(!app::AppToast::current());
        QCOMPARE(screen.pressed, 0);
    }

    // The window going to the back forgets the keys held: their releases go to another program, and the next
    // scan is read whole.
    void aKeyHeldAsTheWindowWentToTheBack()
    {
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.button));
        KeyTyping::hold(screen.handle(), Qt::Key_5, QStringLiteral("5"), KeyTyping::kBeforeScanMs, 3'600'000);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        KeyTyping::forget();
        screen.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.window.get()));
        QVERIFY(focusOn(screen.button));

        KeyTyping::scan(screen.handle(), QStringLiteral("SKU-010"));
        QVERIFY(testing::waitUntil([&] { return !screen.lookedUp.isEmpty(); }, "the code looked up"));
        QCOMPARE(screen.lookedUp, QStringList{QStringLiteral("SKU-010")});
        QCOMPARE(screen.pressed, 0);
    }

    // A quick typist rolls a common word's keys at a scanner's pace, or types every key so: with no Enter
    // after them, they are the typist's, kept whole with no notice, and the field's Enter typed a moment later
    // has the whole text; a form following the field's edits has it too.
    void aQuickTypistsRolledKeysStay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("rolled");
        QTest::newRow("four keys rolled") << QStringLiteral("Chocolate cake") << 3 << 4;
        QTest::newRow("five keys rolled") << QStringLiteral("Somchai Trading") << 2 << 5;
        QTest::newRow("a reference, rolled in the middle") << QStringLiteral("PO-2026-0042") << 5 << 5;
        QTest::newRow("every key 35 ms apart") << QStringLiteral("Rolled Cafe") << 0 << 11;
    }

    void aQuickTypistsRolledKeysStay()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, rolled);
        ScanningScreen screen;
        QVERIFY(screen.show());
        QString kept;
        connect(screen.name, &QLineEdit::textEdited, screen.name, [&](const QString &edited) { kept = edited; });
        QVERIFY(focusOn(screen.name));

        KeyTyping::typeRolling(screen.handle(), text, from, rolled);
        QVERIFY(keysLetGo());
        QCOMPARE(screen.name->text(), text);
        KeyTyping::enter(screen.handle(), 500);
        QCoreApplication::processEvents();
        QCOMPARE(screen.names, QStringList{text});
        QCOMPARE(kept, text);
        QVERIFY(screen.lookedUp.isEmpty());
        QVERIFY(!app::AppToast::current());
    }

    // A person's key typed with the keyboard in no field, then a click: the key went where it was typed
    // before the click moved the keyboard.
    void aKeyBeforeAClickIsTypedBeforeIt()
    {
        ScanningScreen screen;
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.button));

        KeyTyping::typeByHand(screen.handle(), QStringLiteral("7"));
        testing::PlatformMouse().click(screen.name->mapToGlobal(screen.name->rect().center()));
        QVERIFY(testing::waitUntil([&] { return screen.code->text() == QLatin1String("7"); },
                                   qPrintable(QStringLiteral("7 in the code field, not ") + screen.code->text())));
        QCOMPARE(QApplication::focusWidget(), screen.name);
        QVERIFY(screen.name->text().isEmpty());
        KeyTyping::typeByHand(screen.handle(), QStringLiteral("ab"), KeyTyping::kQuickTypistGapMs);
        QCOMPARE(screen.name->text(), QStringLiteral("ab"));
    }

    // A form that a scan ends (a sale's receipt) has gone, its close run whole, before the code is looked up
    // on the screen under it; and a key typed a moment before the scan is no part of the code.
    void aFormAScanEndsIsGoneBeforeTheCodeIsLookedUp()
    {
        ScanningScreen screen;
        app::AppOverlay::setRoot(new app::AppOverlay(screen.window.get()));
        const auto noOverlay = qScopeGuard([] { app::AppOverlay::setRoot(nullptr); });
        QVERIFY(screen.show());
        QVERIFY(focusOn(screen.code));
        KeyTyping::typeByHand(screen.handle(), QStringLiteral("7"));
        auto shown = app::showResponsiveModal(
            [] {
                auto *form = new QWidget;
                (new QVBoxLayout(form))->addWidget(new QPushButton(QStringLiteral("เสร็จสิ้น")));
                app::endFormOnScan(form, [form] { app::ResponsiveModal::pop(form); });
                return form;
            },
            screen.window.get(), 300);
        QPointer<app::ResponsiveModal> modal = screen.window->findChild<app::ResponsiveModal *>();
        QVERIFY(modal);
        bool goneAtLookUp = false;
        connect(screen.code, &QLineEdit::returnPressed, screen.code, [&] { goneAtLookUp = !modal; });

        KeyTyping::wait(300);
        KeyTyping::scan(screen.handle(), QStringLiteral("SKU-010"), true, true);
        QVERIFY(testing::waitUntil([&] { return !screen.lookedUp.isEmpty(); }, "the code looked up"));
        QCOMPARE(screen.lookedUp, QStringList{QStringLiteral("SKU-010")});
        QVERIFY2(goneAtLookUp, "the code was looked up while the form it ended was still there");
        testing::await(std::move(shown));
    }

    void keysThroughACompletersListAreTheFields()
    {
        QWidget window;
        auto *field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        auto *completer = new QCompleter(QStringList{QStringLiteral("latte.png"), QStringLiteral("latte2.png")}, field);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        field->setCompleter(completer);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(focusOn(field));

        KeyTyping::typeByHand(window.windowHandle(), QStringLiteral("la"), 150);
        QVERIFY(testing::waitUntil([&] { return completer->popup()->isVisible(); }, "the completer's list"));
        QWindow *list = completer->popup()->window()->windowHandle();
        QVERIFY(list);
        KeyTyping::typeByHand(list, QStringLiteral("tte.png"), 150);
        QVERIFY(testing::waitUntil([&] { return field->text() == QLatin1String("latte.png"); },
                                   qPrintable(QStringLiteral("latte.png in the field, not ") + field->text())));
        // A key that comes to the list's window as the list hides is the focused field's.
        completer->popup()->hide();
        KeyTyping::typeByHand(list, QStringLiteral("x"), 150);
        QVERIFY(testing::waitUntil([&] { return field->text() == QLatin1String("latte.pngx"); },
                                   qPrintable(QStringLiteral("latte.pngx in the field, not ") + field->text())));
    }
};

PLATTERA_TEST_MAIN(TestScanReader)
#include "tst_scan_reader.moc"
