/*
 * Checks that a modal form shows as a centred dialog in a wide window and as a bottom sheet in a
 * narrow one, and that the caller waiting on it gets the form's value, or null when it is
 * dismissed. A test opens a window with an overlay root, passes a builder to showResponsiveModal,
 * then drives the form with clicks, keys or done() and awaits the returned task. The modal is on
 * screen before the task is awaited, so tests find it in the window and act on it in between.
 * Placement is also checked without a window, through the static rectangle functions.
 */
#include "app/kit/app_overlay.h"
#include "app/kit/responsive_modal.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"
#include "tests/support/window_switch.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using app::AppOverlay;
using app::ResponsiveModal;

namespace {

// A form of a given height with a button that closes it with a value.
QWidget *form(int height, QPushButton **button = nullptr)
{
    // The height is approximate: 60 is set aside for the button and margins, so form(200) has a
    // filler of 140. Heights must stay above 60, or the filler's fixed height would not be
    // positive.
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    auto *ok = new QPushButton(QStringLiteral("ok"));
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok);
    auto *filler = new QWidget;
    filler->setFixedHeight(height - 60);
    layout->addWidget(filler);
    // pop() is given a widget inside the form, so a builder can close its modal without knowing
    // it.
    QObject::connect(ok, &QPushButton::clicked, ok, [ok] { ResponsiveModal::pop(ok, Json{{"amount", 120.5}}); });
    if (button)
        *button = ok;
    return widget;
}

} // namespace

// Holds one window at a time. Qt Test runs cleanup() after each data row as well as after each
// plain test, so nothing carries over from one row to the next.
class TestResponsiveModal : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;

    // Call this before showing a modal: it makes both the window that modal() searches and the
    // overlay root.
    void openWindow(int width, int height)
    {
        _window = std::make_unique<QWidget>();
        _window->resize(width, height);
        _window->show();
        AppOverlay::setRoot(new AppOverlay(_window.get()));
    }

    // Null once the modal has been deleted, which is how tests see that it has gone. A modal that
    // is still fading out is found too, so wait for null before opening a second one.
    ResponsiveModal *modal() const { return _window->findChild<ResponsiveModal *>(); }

private slots:
    void cleanup()
    {
        // Runs after a failed test too, since a failing QVERIFY returns from the test at once. The
        // window may already be gone, and resetting an empty pointer does nothing.
        AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    void theWindowWidthChoosesDialogOrSheet_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sheet");
        // 699 and 700 stand on either side of the limit: the dialog begins at exactly 700.
        QTest::newRow("699") << 699 << true;
        QTest::newRow("700") << 700 << false;
        QTest::newRow("1280") << 1280 << false;
        QTest::newRow("360") << 360 << true;
    }

    void theWindowWidthChoosesDialogOrSheet()
    {
        QFETCH(int, width);
        QFETCH(bool, sheet);
        openWindow(width, 800);
        auto task = app::showResponsiveModal([] { return form(200); }, _window.get(), 600);
        QVERIFY(modal());
        QCOMPARE(modal()->isSheet(), sheet);
        // The static rule must agree with the shape the shown modal took.
        QCOMPARE(ResponsiveModal::usesDialog(width), !sheet);
        QTest::mouseClick(_window->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        const Json result = testing::await(std::move(task));
        QCOMPARE(result, (Json{{"amount", 120.5}}));
        // The value can arrive while the modal is still on its way out, so its removal is polled.
        QTRY_VERIFY(!modal());
    }

    void dismissingGivesNoValue()
    {
        openWindow(1000, 800);
        auto byBarrier = app::showResponsiveModal([] { return form(200); }, _window.get(), 500);
        // The form is at most 500 wide and centred in 1000, so its left edge is at 250 or beyond
        // and (5, 5) falls on the barrier.
        QTest::mouseClick(modal(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(testing::await(std::move(byBarrier)).is_null());

        // Without this wait, modal() below could return the first modal, still closing.
        QTRY_VERIFY(!modal());
        // With no context widget the modal must still open in this window, where modal() looks for
        // it.
        auto byEscape = app::showResponsiveModal([] { return form(200); }, nullptr, 500);
        QTest::keyClick(modal(), Qt::Key_Escape);
        QVERIFY(testing::await(std::move(byEscape)).is_null());
    }

    void aPressInsideTheFormDoesNotDismiss()
    {
        openWindow(1000, 800);
        auto task = app::showResponsiveModal([] { return form(200); }, _window.get(), 500);
        // The click is sent to the modal itself, not to the form's child under that point, so the
        // modal has to tell inside from outside by position.
        QTest::mouseClick(modal(), Qt::LeftButton, {}, modal()->frameGeometry().center());
        // A dismissed modal still exists while it fades, so finding it would prove nothing;
        // isClosing() does.
        QVERIFY(!modal()->isClosing());
        modal()->done(Json(7));
        QCOMPARE(testing::await(std::move(task)), Json(7));
    }

    // Once a form closes, its buttons and fields take no more presses or keys while it fades: a second tap
    // on a save button that closes the form would save again.
    void aClosingFormTakesNoPressOrKey()
    {
        openWindow(1000, 800);
        // A local child of the window: it is destroyed when the test returns, before cleanup()
        // deletes the window, so it is not deleted twice.
        QLineEdit beneath(_window.get());
        beneath.show();
        int saves = 0;
        int enters = 0;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *field = new QLineEdit;
        auto *save = new QPushButton(QStringLiteral("save"));
        layout->addWidget(field);
        layout->addWidget(save);
        QObject::connect(save, &QPushButton::clicked, save, [save, &saves] {
            ++saves;
            ResponsiveModal::pop(save, Json(true));
        });
        QObject::connect(field, &QLineEdit::returnPressed, field, [&enters] { ++enters; });
        // The form is built beforehand so that the test holds its button and field and can aim at
        // them after the close has begun.
        auto task = app::showResponsiveModal([content] { return content; }, _window.get(), 500);
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(saves, 1);
        QCOMPARE(enters, 0);
        // Only the closing form is deaf: the page beneath takes keys meanwhile.
        QVERIFY(modal()->isClosing());
        QTest::keyClicks(&beneath, QStringLiteral("ok"));
        QCOMPARE(beneath.text(), QStringLiteral("ok"));
        QCOMPARE(testing::await(std::move(task)), Json(true));
        QTRY_VERIFY(!modal());
    }

    // Through a widget effect, children laid out or repainted after it drew never reached a real display
    // (the form showed blank): the effect lives only while the modal moves.
    void aRestingModalDrawsItsFormWithoutAnEffect_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("dialog") << 1000;
        QTest::newRow("sheet") << 600;
    }

    void aRestingModalDrawsItsFormWithoutAnEffect()
    {
        QFETCH(int, width);
        openWindow(width, 800);
        app::ResponsiveModalOptions rounded;
        rounded.mobileShape = app::SheetShape{24};
        auto task = app::showResponsiveModal([] { return form(200); }, _window.get(), 500, rounded);
        QWidget *frame = modal()->findChild<QWidget *>(QStringLiteral("ResponsiveModalFrame"));
        // Checked before events run again, while the opening has had no time to finish.
        QVERIFY(frame->graphicsEffect()); // opening: faded and scaled
        QTRY_VERIFY(!frame->graphicsEffect());
        // Rounded all the same: the holder is cut just inside the corners.
        QWidget *holder = modal()->findChild<QWidget *>(QStringLiteral("ResponsiveModalHolder"));
        // Needed beside the next check: an empty region contains no point, so a holder with no
        // mask at all would pass that one.
        QVERIFY(!holder->mask().isEmpty());
        QVERIFY(!holder->mask().contains(QPoint(0, 0)));
        modal()->done(Json());
        QVERIFY(frame->graphicsEffect()); // closing moves again
        testing::await(std::move(task));
    }

    // A form that disables its focused button while it works (an export) must still close with Escape:
    // the focus would otherwise fall to the page beneath.
    void focusLostToThePageBeneathComesBackToTheTopModal()
    {
        openWindow(1000, 800);
        auto *pageField = new QPushButton(QStringLiteral("page"), _window.get());
        pageField->setFocusPolicy(Qt::StrongFocus);
        pageField->show();
        QPushButton *ok = nullptr;
        auto task = app::showResponsiveModal([&ok] { return form(200, &ok); }, _window.get(), 500);
        // Qt reports no focus widget while the application has no active window, so the focus
        // checks must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        ok->setFocus();
        QCOMPARE(QApplication::focusWidget(), ok);
        // Qt moves the focus away from a widget that is disabled while it holds it.
        ok->setEnabled(false);
        QVERIFY(QApplication::focusWidget() != pageField);
        // Sent to whatever has the focus now, so the null result shows that the key still reached
        // the modal.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(testing::await(std::move(task)).is_null());
    }

    // The keys start in the form's first field, also when a ✕ or a button stands before it; a form without a
    // field gives them to its first control.
    void theFormsFirstFieldTakesTheKeys_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("withField");
        QTest::newRow("a field first") << false << true;
        QTest::newRow("a ✕ before the field") << true << true;
        QTest::newRow("buttons only") << true << false;
    }

    void theFormsFirstFieldTakesTheKeys()
    {
        QFETCH(bool, closeFirst);
        QFETCH(bool, withField);
        openWindow(1000, 800);
        // Filled in by the builder: the ✕ is recorded first and a field replaces it, so the field
        // wins when both are there. With neither it would stay null, and no row asks for that.
        QWidget *expected = nullptr;
        auto build = [&] {
            auto *widget = new QWidget;
            auto *layout = new QVBoxLayout(widget);
            if (closeFirst) {
                auto *close = new QPushButton(QStringLiteral("✕"));
                QObject::connect(close, &QPushButton::clicked, close, [close] { ResponsiveModal::pop(close); });
                layout->addWidget(close);
                expected = close;
            }
            layout->addWidget(new QLabel(QStringLiteral("จำนวน")));
            if (withField) {
                expected = new QLineEdit;
                layout->addWidget(expected);
            }
            layout->addWidget(new QPushButton(QStringLiteral("ok")));
            return widget;
        };
        auto task = app::showResponsiveModal(build, _window.get(), 500);
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        QCOMPARE(QApplication::focusWidget(), expected);
        if (withField) {
            // Typed at the window, not at the field, so the keys arrive only if the focus is
            // right.
            for (const char key : std::string("a@b.co"))
            QTest::keyClick(_window->windowHandle(), key);
            QTRY_COMPARE(static_cast<QLineEdit *>(expected)->text(), QStringLiteral("a@b.co"));
        }
        QTest::keyClick(expected, Qt::Key_Escape);
        QVERIFY(testing::await(std::move(task)).is_null());
    }

    // The user goes to another program and comes back: the dialog's field being typed into has the keyboard
    // again, and the keys go on arriving there, as a dialog or as a sheet.
    void aFieldInTheFormKeepsTheKeyboardAcrossActivation_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("dialog") << 1000;
        QTest::newRow("sheet") << 600;
    }

    void aFieldInTheFormKeepsTheKeyboardAcrossActivation()
    {
        QFETCH(int, width);
        openWindow(width, 800);
        QLineEdit *name = nullptr;
        QLineEdit *price = nullptr;
        auto build = [&name, &price] {
            auto *widget = new QWidget;
            auto *layout = new QVBoxLayout(widget);
            name = new QLineEdit;
            price = new QLineEdit;
            layout->addWidget(name);
            layout->addWidget(price);
            return widget;
        };
        auto task = app::showResponsiveModal(build, _window.get(), 500);
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        // The second field, not the one that gets the keys on opening: a return to the first field
        // would show.
        price->setFocus();
        QTest::keyClicks(nullptr, QStringLiteral("12"));

        QVERIFY(testing::switchAwayAndBack(_window.get()));
        QCOMPARE(QApplication::focusWidget(), price);
        QTest::keyClicks(nullptr, QStringLiteral("50"));
        // "12" typed before and "50" after make "1250". Had the focus gone to the other field,
        // this would stay "12"; had the text come back selected, it would be "50".
        QTRY_COMPARE(price->text(), QStringLiteral("1250"));
        QVERIFY(name->text().isEmpty());
        modal()->done(Json());
        testing::await(std::move(task));
    }

    void theDialogIsLimitedInWidthAndTo88PercentOfTheHeight()
    {
        openWindow(1200, 700);
        auto task = app::showResponsiveModal([] { return form(2000); }, _window.get(), 640);
        // The form wants about 2000 in height, but 88% of 700 is 616; the width stops at the 640
        // asked for, well within 1200.
        QTRY_COMPARE(modal()->frameGeometry().size(), QSize(640, 616));
        QCOMPARE(modal()->frameGeometry().center(), QRect(0, 0, 1200, 700).center());
        modal()->done(Json());
        testing::await(std::move(task));

        // A narrow window leaves 24 to each edge.
        const QRect narrow = ResponsiveModal::dialogRect(QSize(720, 700), 900, [](int) { return 100; });
        // 900 is asked for, but 720 less 24 on both sides leaves 672. The height of 100 is under
        // the limit and is centred: (700 - 100) / 2 = 300.
        QCOMPARE(narrow, QRect(24, 300, 672, 100));
    }

    void theSheetSitsAtTheBottomAndFollowsItsContent()
    {
        openWindow(600, 800);
        auto task = app::showResponsiveModal([] { return form(300); }, _window.get(), 640);
        // QRect::bottom() is top + height - 1, so a sheet touching the lower edge of an 800 window
        // ends at 799.
        QTRY_COMPARE(modal()->frameGeometry().bottom(), 799);
        QCOMPARE(modal()->frameGeometry().width(), 600);
        // A range, since the button and margins vary with the style. It lies far below 88% of 800,
        // so the content sets the height here, not the limit.
        QVERIFY(modal()->frameGeometry().height() >= 260 && modal()->frameGeometry().height() < 400);
        // Resizing the window places it again.
        _window->resize(500, 700);
        QTRY_COMPARE(modal()->frameGeometry().bottom(), 699);
        QCOMPARE(modal()->frameGeometry().width(), 500);
        modal()->done(Json());
        testing::await(std::move(task));

        const QRect tall = ResponsiveModal::sheetRect(QSize(600, 1000), [](int) { return 5000; });
        // 5000 is cut to 88% of 1000, which is 880, so the top is at 1000 - 880 = 120.
        QCOMPARE(tall, QRect(0, 120, 600, 880));
    }

    void closingTheWindowEndsTheWaitWithNoValue()
    {
        openWindow(900, 700);
        auto task = app::showResponsiveModal([] { return form(200); }, _window.get(), 500);
        // The task outlives the window and the modal in it; their destruction has to finish the
        // wait, or the caller would never resume.
        _window.reset();
        QVERIFY(testing::await(std::move(task)).is_null());
    }
};

PLATTERA_TEST_MAIN(TestResponsiveModal)
#include "tst_responsive_modal.moc"
