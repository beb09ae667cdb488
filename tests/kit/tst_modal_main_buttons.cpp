// The forms shown as dialogs open tall enough, in a 1280×720 window, that their main button shows without
// scrolling; a form whose whole column scrolls is as tall as that column while the window has room.
#include "app/catalogue/master_product_form.h"
#include "app/core/preferences_store.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/thai_date_range_picker_dialog.h"
#include "app/plattera_app.h"
#include "app/pos/cash_modal.h"
#include "app/receipts/tax_invoice_buyer_dialog.h"
#include "app/store/add_discount_modal.h"
#include "app/store/staff_management_screen.h"
#include "app/store/table_qr_modal.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

// Lets a builder function travel through a test table as a column value. It has to stand at global
// scope and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(app::ModalBuilder)

namespace {

// A form whose title, fields and save button all sit in one scrolled column, as the inventory forms are
// built: `rows` fields of 40 px, then a closed section of 200 px when `section` asks for it.
QWidget *scrolledForm(int rows, QWidget **section = nullptr)
{
    // Everything below ends up owned by this widget, through the layouts and through the scroll
    // area's setWidget, so the caller receives one object to manage.
    auto *form = new QWidget;
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // Makes the column follow the viewport's size instead of keeping its own, so fields widen with
    // the modal.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 20, 24, 24);
    // Fixed rows make the least height easy to count: 12 rows take 12 × 40 = 480 px, and the top
    // and bottom margins add 20 + 24 = 44, before spacing and the button.
    for (int i = 0; i < rows; ++i) {
        auto *field = new QLabel(QStringLiteral("ช่องที่ %1").arg(i + 1));
        field->setFixedHeight(40);
        layout->addWidget(field);
    }
    // The section goes back through the pointer so that a test can open it later. While hidden it
    // takes no room in the layout; once shown it pushes the save button down by its 200 px and the
    // spacing.
    if (section) {
        *section = new QWidget;
        (*section)->setFixedHeight(200);
        (*section)->hide();
        layout->addWidget(*section);
    }
    auto *save = new QPushButton(QStringLiteral("บันทึก"));
    // Tests find the button by this object name, as they do the buttons of the real forms.
    save->setObjectName(QStringLiteral("FormSave"));
    layout->addWidget(save);
    scroll->setWidget(column);
    outer->addWidget(scroll);
    return form;
}

} // namespace

// Every test opens a fresh 1280×720 application window, shows a form in it through
// showResponsiveModal, waits until the modal can be found and then measures it. At the end it pops
// the modal first and only then awaits the handle that showResponsiveModal returned.
class TestModalMainButtons : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // Set by openRoot and destroyed in cleanup, so no modal or focus state passes from one test
    // row to the next.
    std::unique_ptr<app::PlatteraApp> _root;

    // The fixed size matters: the height limits expected further down are worked out from 720.
    // Waiting for activation lets the keyboard test rely on this window receiving focus.
    void openRoot()
    {
        _root = std::make_unique<app::PlatteraApp>();
        _root->setGeometry(QRect(40, 40, 1280, 720));
        _root->show();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
    }

private slots:
    void initTestCase()
    {
        // Runs before the first window is built, so preferences go to a file in the temporary
        // folder and not to the user's own.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
    }

    // QtTest calls this after each data row too, and also when a check has failed half-way, so a
    // modal left open goes away with its window.
    void cleanup() { _root.reset(); }

    void mainButtonShowsWithoutScrolling_data()
    {
        using app::ModalBuilder;
        QTest::addColumn<ModalBuilder>("build");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tapFirst"); // opens the view that holds the button
        // The table holds builders instead of finished widgets, because each form must be created
        // anew when its row runs and handed to the modal at that moment.
        const ModalBuilder scrolled = [] { return scrolledForm(12); };
        const ModalBuilder cash = [] { return new app::pos::CashModal(2, 1234.5); };
        const ModalBuilder buyer = [] { return new app::TaxInvoiceBuyerDialog(QStringLiteral("b1"), std::nullopt); };
        const ModalBuilder discount = [] { return new app::store::AddDiscountModal({}, Json::array(), Json::array()); };
        const ModalBuilder invite = [] { return new app::store::StaffInviteDialog; };
        const ModalBuilder tableQr = [] {
            app::store::TableQrRequest request;
            request.tableLabel = QStringLiteral("A1");
            request.brandId = QStringLiteral("b1");
            request.tableId = QStringLiteral("t1");
            // Twelve tokens give the view behind TableQrMulti a list to show; the two table rows
            // share this builder and differ in the button they look for.
            for (int i = 0; i < 12; ++i)
                request.tokens << QStringLiteral("token%1").arg(i);
            return new app::store::TableQrModal(request);
        };
        // The calendar offers a year back from today and starts with today - 6 to today selected,
        // which is seven days counting both ends.
        const ModalBuilder dates = [] {
            const QDate today = QDate::currentDate();
            return new app::ThaiDateRangePickerDialog(today.addYears(-1), today, QStringLiteral("ช่วงวันที่"),
                                                      today.addDays(-6), today);
        };
        const ModalBuilder masterProduct = [] {
            return new app::catalogue::AddMasterProductModal(
                QStringLiteral("b1"), std::make_shared<std::vector<Json>>(), std::nullopt, {}, {});
        };
        // Read from the modal's own constant, so both table rows follow if that width changes.
        const int qrWidth = app::store::TableQrModal::kMaxWidth;
        QTest::newRow("scrolled column") << scrolled << 500 << "FormSave"
                                         << "";
        QTest::newRow("cash") << cash << 430 << "CashConfirmButton"
                              << "";
        QTest::newRow("tax invoice buyer") << buyer << 628 << "TaxInvoiceBuyerPreview"
                                           << "";
        QTest::newRow("discount") << discount << 800 << "DiscountSave"
                                  << "";
        QTest::newRow("staff invite") << invite << 420 << "StaffInviteSearch"
                                      << "";
        QTest::newRow("table qr") << tableQr << qrWidth << "TableQrPrintOne"
                                  << "";
        QTest::newRow("table qr tokens") << tableQr << qrWidth << "TableQrPrintAll"
                                         << "TableQrMulti";
        QTest::newRow("date range") << dates << 420 << "ThaiDateRangeApply"
                                    << "";
        QTest::newRow("master product") << masterProduct << 820 << "MasterSave"
                                        << "";
    }

    void mainButtonShowsWithoutScrolling()
    {
        QFETCH(app::ModalBuilder, build);
        QFETCH(int, maxWidth);
        QFETCH(QString, button);
        QFETCH(QString, tapFirst);
        openRoot();
        // The handle is kept until the end of the test, since the modal stays open while its
        // button is being measured.
        auto shown = app::showResponsiveModal(build, _root.get(), maxWidth);
        app::ResponsiveModal *modal = nullptr;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // modal exists; the extra parentheses mark the single = as intended.
        QTRY_VERIFY((modal = _root->findChild<app::ResponsiveModal *>()));
        if (!tapFirst.isEmpty()) {
            auto *tap = modal->content()->findChild<QPushButton *>(tapFirst);
            QVERIFY(tap);
            // The button that opens the other view has to be showing before it is used, because
            // click() itself does not check whether the button can be seen.
            QTRY_VERIFY(tap->isVisible());
            tap->click();
        }
        auto *main = modal->content()->findChild<QPushButton *>(button);
        QVERIFY(main);
        QTRY_VERIFY(main->isVisible());
        // isVisible stays true for a button scrolled out of sight, so the clipped region is
        // compared as well. A 120×40 button with its lower 10 px cut off by the viewport would
        // give 120×30 and not match. Retrying allows the layout to settle.
        QTRY_COMPARE(main->visibleRegion().boundingRect(), main->rect());
        // The rectangle begins at 0,0 and not at the window's screen position 40,40, because a
        // child's geometry is given relative to its parent.
        QVERIFY(QRect(QPoint(0, 0), _root->size()).contains(modal->frameGeometry()));
        app::ResponsiveModal::pop(modal->content());
        testing::await(std::move(shown));
    }

    // A real form with fields opens with the keyboard in its first one, not on a ✕ or a tab before it: what
    // the user types at once lands there.
    void theKeyboardStartsInTheFirstField_data()
    {
        using app::ModalBuilder;
        QTest::addColumn<ModalBuilder>("build");
        QTest::addColumn<QString>("field");
        QTest::newRow("staff invite") << ModalBuilder([] { return new app::store::StaffInviteDialog; })
                                      << "StaffInviteEmail";
        // An empty name means that the test does not insist on a particular field: whichever
        // visible line edit comes first in the focus chain must hold the keyboard.
        QTest::newRow("discount") << ModalBuilder([] { return new app::store::AddDiscountModal({}, Json::array(), Json::array()); })
                                  << "";
        QTest::newRow("master product") << ModalBuilder([] {
            return new app::catalogue::AddMasterProductModal(QStringLiteral("b1"), std::make_shared<std::vector<Json>>(),
                                                             std::nullopt, {}, {});
        }) << "";
    }

    void theKeyboardStartsInTheFirstField()
    {
        QFETCH(app::ModalBuilder, build);
        QFETCH(QString, field);
        openRoot();
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        auto shown = app::showResponsiveModal(build, _root.get(), 820);
        app::ResponsiveModal *modal = nullptr;
        QTRY_VERIFY((modal = _root->findChild<app::ResponsiveModal *>()));
        QLineEdit *first = nullptr;
        // Follows the tab order from the content onwards. The focus chain is a ring, so the walk
        // ends as soon as it reaches a widget outside the content.
        for (QWidget *widget = modal->content()->nextInFocusChain(); widget && modal->content()->isAncestorOf(widget);
             widget = widget->nextInFocusChain()) {
            // Buttons and other widgets fail the cast and are passed over, as are line edits
            // hidden inside the content, such as those in a view that is not open.
            if ((first = qobject_cast<QLineEdit *>(widget)) && first->isVisibleTo(modal->content()))
                break;
            // Clears a line edit that was found but hidden; without this, a walk that ends with no
            // match would leave it in `first` and pass the check below.
            first = nullptr;
        }
        QVERIFY(first);
        if (!field.isEmpty())
            QCOMPARE(first->objectName(), field);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        // The keys go to the window and not to the field, so they arrive in whichever widget
        // really has the focus.
        for (const char key : std::string("staff1"))
            QTest::keyClick(_root->windowHandle(), key);
        QTRY_COMPARE(first->text(), QStringLiteral("staff1"));
        app::ResponsiveModal::pop(modal->content());
        testing::await(std::move(shown));
    }

    void growsWhenASectionOpens()
    {
        openRoot();
        // Filled in when the builder runs. The lambda holds a reference to this variable, so it
        // must outlive the call, and it is read only after the modal has been found.
        QWidget *section = nullptr;
        // Already taller than a scroll area's own hint when closed; the open section passes the limit.
        auto shown = app::showResponsiveModal([&section] { return scrolledForm(9, &section); }, _root.get(), 500);
        app::ResponsiveModal *modal = nullptr;
        QTRY_VERIFY((modal = _root->findChild<app::ResponsiveModal *>()));
        auto *save = modal->content()->findChild<QPushButton *>(QStringLiteral("FormSave"));
        QTRY_COMPARE(save->visibleRegion().boundingRect(), save->rect());
        // Taken while the section is still hidden and the save button fully in view, so it is the
        // settled height of the closed form.
        const int closed = modal->frameGeometry().height();
        section->show();
        QVERIFY(closed > 450);
        // The modal must grow by itself once its content does, and stop at the share of the 720 px
        // window it may use, cut to whole pixels by the int conversion.
        QTRY_COMPARE(modal->frameGeometry().height(), int(720 * app::ResponsiveModal::kMaxHeightShare));
        app::ResponsiveModal::pop(modal->content());
        testing::await(std::move(shown));
    }

    // A column that scrolls because it is long stays inside the modal's share of the window.
    void longScrolledColumnKeepsToTheLimit()
    {
        openRoot();
        // Sixty rows need at least 60 × 40 = 2400 px, more than three times the window's height,
        // so only the limit can decide how tall the modal is.
        auto shown = app::showResponsiveModal([] { return scrolledForm(60); }, _root.get(), 500);
        app::ResponsiveModal *modal = nullptr;
        QTRY_VERIFY((modal = _root->findChild<app::ResponsiveModal *>()));
        QTRY_COMPARE(modal->frameGeometry().height(), int(720 * app::ResponsiveModal::kMaxHeightShare));
        app::ResponsiveModal::pop(modal->content());
        testing::await(std::move(shown));
    }
};

PLATTERA_TEST_MAIN(TestModalMainButtons)
#include "tst_modal_main_buttons.moc"
