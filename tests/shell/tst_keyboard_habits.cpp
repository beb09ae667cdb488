// Desktop habits in the application's window: a form opens with the keys where typing goes (the cash
// dialog takes digits, Backspace and Enter; the tax invoice buyer form starts in its first field), and
// pop-ups open inside the window even where the screen has room beside it.
#include "app/core/preferences_store.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_modal.h"
#include "app/plattera_app.h"
#include "app/pos/cash_modal.h"
#include "app/receipts/tax_invoice_buyer_dialog.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// Runs each test in a complete application window, because keyboard focus and pop-up placement
// depend on the real window and not on a dialog alone.
class TestKeyboardHabits : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<app::PlatteraApp> _root;

    void openRoot(const QRect &geometry = QRect(40, 40, 1280, 720))
    {
        _root = std::make_unique<app::PlatteraApp>();
        _root->setGeometry(geometry);
        _root->show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
    }

    static void typeIntoFocus(Qt::Key key)
    {
        // The focus is looked up again for each key, so a key goes wherever the one before it left
        // the focus, as with real typing.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key);
    }

private slots:
    void initTestCase()
    {
        // Runs once before the first test, so the store already points into the temporary
        // directory when a PlatteraApp is built.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
    }

    void cleanup()
    {
        if (_root) {
            // Pop-ups are top-level windows of their own. One left open by a failed check is
            // closed here before the root that may own it is destroyed.
            for (QWidget *popup : QApplication::topLevelWidgets())
                if (popup->isVisible() && popup->windowType() == Qt::Popup)
                    popup->close();
        }
        _root.reset();
    }

    void cashDialogTakesDigitsBackspaceAndEnter()
    {
        openRoot();
        // The task stays pending while the dialog is open; it is awaited only after Enter has been
        // pressed.
        auto paid = app::pos::CashModal::show(_root.get(), 1, 120.0);
        app::pos::CashModal *dialog = nullptr;
        // The inner parentheses hold an assignment that is retried until the dialog exists, which
        // leaves the pointer set for the lines below.
        QTRY_VERIFY((dialog = _root->findChild<app::pos::CashModal *>()));
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog);
        // The amount grows as 1, 15, 159, goes back to 15 with Backspace and ends at 150, which is
        // above the 120 due.
        for (Qt::Key key : {Qt::Key_1, Qt::Key_5, Qt::Key_9, Qt::Key_Backspace, Qt::Key_0})
            typeIntoFocus(key);
        typeIntoFocus(Qt::Key_Return);
        QCOMPARE(testing::await(std::move(paid)), std::optional<double>(150.0));
    }

    void buyerFormStartsInItsFirstField()
    {
        openRoot();
        app::ModalBuilder build = [] { return new app::TaxInvoiceBuyerDialog(QStringLiteral("b1"), std::nullopt); };
        auto shown = app::showResponsiveModal(std::move(build), _root.get(), 628);
        QTRY_VERIFY(QApplication::focusWidget());
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TaxInvoiceBuyerName"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        // The text is read from the field by its name, so the letters must have landed there and
        // not in some other focused widget.
        QCOMPARE(_root->findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerName"))->text(), QStringLiteral("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Escape closes the form with a null result, even though text was typed.
        QVERIFY(testing::await(std::move(shown)).is_null());
    }

    // A window smaller than the screen, with a menu and a list opened at its lower right corner.
    void popupsStayInsideTheWindow()
    {
        openRoot(QRect(40, 40, 420, 320));
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addStretch();
        auto *button = new QPushButton(QStringLiteral("ตัวกรอง"));
        auto *menu = new QMenu(button);
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("หมวดหมู่ที่ %1 ของร้าน").arg(i));
        auto *combo = new QComboBox;
        for (int i = 0; i < 40; ++i)
            combo->addItem(QStringLiteral("เครื่องพิมพ์ %1").arg(i));
        layout->addWidget(combo, 0, Qt::AlignRight);
        layout->addWidget(button, 0, Qt::AlignRight);
        _root->navigator()->push(page);
        QTRY_VERIFY(button->isVisible());
        // A pop-up's geometry is in screen coordinates, so the window's rectangle is converted to
        // them before comparing.
        const QRect window(_root->mapToGlobal(QPoint(0, 0)), _root->size());

        // The menu is asked to open at the button's lower right corner, near the corner of the
        // window, so it has to be moved up and left to fit.
        menu->popup(button->mapToGlobal(QPoint(button->width(), button->height())));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY2(window.contains(menu->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(menu->x()).arg(menu->y())
                                                                    .arg(menu->width()).arg(menu->height())));
        menu->close();

        combo->showPopup();
        // The view sits inside a separate pop-up container; window() returns that container, whose
        // geometry is the one to check.
        QWidget *list = combo->view()->window();
        QTRY_VERIFY(list->isVisible());
        QVERIFY(window.contains(list->geometry()));
        combo->hidePopup();
    }
};

PLATTERA_TEST_MAIN(TestKeyboardHabits)
#include "tst_keyboard_habits.moc"
