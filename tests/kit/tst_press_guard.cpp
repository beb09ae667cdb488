// A double or triple click, as the window system delivers it (the second press reaching the widget only as a
// double-click event, the third as a plain press), is one press where a press changes what is under the
// pointer: a page or dialog the first click opened, or what a dialog it closed or a toast it took away
// uncovers, does not take the later clicks; a press elsewhere within the double-click time is a press of its
// own. A button that acts once per double click takes one click from it.
#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/kit/press_guard.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/pos_item_dialogs.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

using namespace app;

namespace {

// A page that is one big button, its clicks counted.
QPushButton *buttonPage(int *clicks)
{
    auto *button = new QPushButton(QStringLiteral("page"));
    button->setObjectName(QStringLiteral("page"));
    QObject::connect(button, &QPushButton::clicked, button, [clicks] { ++*clicks; });
    return button;
}

// A card near the top that goes when tapped, as toasts and banners do.
class TapAway : public AnimatedOverlayEntry {
public:
    TapAway() : AnimatedOverlayEntry(0) { connect(this, &AnimatedOverlayEntry::tapped, this, &OverlayEntry::remove); }
    void placeIn(const QRect &area) override { setGeometry(area.center().x() - 150, 20, 300, 80); }
};

} // namespace

class TestPressGuard : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    Navigator *_navigator = nullptr;
    std::optional<QCoro::Task<Json>> _dialog;
    QPointer<QPushButton> _form; // the dialog's one button, which closes it
    int _firstPageClicks = 0;
    int _nextPageClicks = 0;

    QPoint onScreen(QPoint inWindow) const { return _window->mapToGlobal(inWindow); }

    void openDialog()
    {
        _dialog.emplace(showResponsiveModal(
            [this] {
                _form = new QPushButton(QStringLiteral("ปิด"));
                _form->setFixedSize(300, 200);
                connect(_form, &QPushButton::clicked, _form, [this] { ResponsiveModal::pop(_form); });
                return _form.data();
            },
            _window.get(), 300));
    }

    ResponsiveModal *openModal() const
    {
        ResponsiveModal *modal = _form ? ResponsiveModal::of(_form) : nullptr;
        return modal && !modal->isClosing() ? modal : nullptr;
    }

private slots:
    void init()
    {
        _firstPageClicks = _nextPageClicks = 0;
        _window = std::make_unique<QWidget>();
        _window->resize(900, 600);
        _navigator = new Navigator([this](const RouteSettings &) { return buttonPage(&_nextPageClicks); },
                                   _window.get());
        _navigator->resize(_window->size());
        AppOverlay::setRoot(new AppOverlay(_window.get()));
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _navigator->push(buttonPage(&_firstPageClicks));
    }

    void cleanup()
    {
        AppOverlay::setRoot(nullptr);
        _window.reset();
        _dialog.reset();
        _navigator = nullptr;
    }

    // The first click opens a page or a dialog, or closes a dialog; the second click comes once that has
    // happened, at the first one's place (a double click) or elsewhere (a press of its own).
    // A triple click's third press comes within the double-click time of the second, not of the first.
    void theSecondHalfIsNotANewPress_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("samePlace");
        QTest::addColumn<int>("clicks");
        const QPoint centre(450, 300); // on the dialog's button
        const QPoint corner(100, 100); // on the barrier around it
        for (const int clicks : {2, 3}) {
            const char *how = clicks == 2 ? "double" : "triple";
            QTest::addRow("opens a page, %s click", how) << "opens a page" << centre << true << clicks;
            QTest::addRow("opens a dialog, %s click on its button", how)
                << "opens a dialog" << centre << true << clicks;
            QTest::addRow("opens a dialog, %s click on its barrier", how)
                << "opens a dialog" << corner << true << clicks;
            QTest::addRow("closes a dialog, %s click", how) << "closes a dialog" << centre << true << clicks;
        }
        QTest::newRow("opens a page, then a press elsewhere") << "opens a page" << centre << false << 2;
        QTest::newRow("opens a dialog, then a press elsewhere") << "opens a dialog" << corner << false << 2;
        QTest::newRow("closes a dialog, then a press elsewhere") << "closes a dialog" << centre << false << 2;
    }

    void theSecondHalfIsNotANewPress()
    {
        QFETCH(QString, first);
        QFETCH(QPoint, at);
        QFETCH(bool, samePlace);
        QFETCH(int, clicks);
        const QPoint elsewhere = at + QPoint(150, 200); // off the dialog, which stands at 300..600 x 200..400
        auto *page = qobject_cast<QPushButton *>(_navigator->currentPage());
        QVERIFY(page);
        if (first == QLatin1String("opens a page"))
            connect(page, &QPushButton::clicked, this, [this] { _navigator->pushNamed(QStringLiteral("/next")); });
        else if (first == QLatin1String("opens a dialog"))
            connect(page, &QPushButton::clicked, this, [this] { openDialog(); });
        else {
            openDialog();
            QTRY_VERIFY(openModal());
        }

        testing::PlatformMouse mouse;
        mouse.click(onScreen(at));
        if (first == QLatin1String("opens a page")) {
            QTRY_COMPARE(_navigator->depth(), 2);
        } else if (first == QLatin1String("opens a dialog")) {
            QTRY_VERIFY(openModal());
        } else {
            QTRY_VERIFY(!_form); // closed and gone: the page is under the pointer again
        }
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(onScreen(samePlace ? at : elsewhere));

        if (first == QLatin1String("opens a page")) {
            QCOMPARE(_nextPageClicks, samePlace ? 0 : 1);
        } else if (first == QLatin1String("opens a dialog")) {
            QCOMPARE(openModal() != nullptr, samePlace); // a tap on the barrier closes it
            QCOMPARE(_firstPageClicks, 1);
        } else {
            QCOMPARE(_firstPageClicks, samePlace ? 0 : 1);
        }
    }

    // A refused press moves no keyboard either: the field that has it keeps it, where Qt gives the focus to
    // what is under a press before anything sees it (a link beside the field, whose Enter acts).
    void aRefusedPressLeavesTheFocusWhereItWas_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("clicks");
        for (const int clicks : {2, 3}) {
            QTest::addRow("opens a page, %d clicks", clicks) << "opens a page" << clicks;
            QTest::addRow("closes a dialog, %d clicks", clicks) << "closes a dialog" << clicks;
        }
    }

    void aRefusedPressLeavesTheFocusWhereItWas()
    {
        QFETCH(QString, first);
        QFETCH(int, clicks);
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        // A field at the top, which has the keyboard, over a button where the clicks land.
        QPointer<QLineEdit> field;
        QPointer<QPushButton> under;
        const auto showFieldPage = [this, &field, &under] {
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            field = new QLineEdit;
            under = new QPushButton(QStringLiteral("under"));
            under->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            column->addWidget(field);
            column->addWidget(under, 1);
            _navigator->push(page);
            field->setFocus();
        };
        auto *page = qobject_cast<QPushButton *>(_navigator->currentPage());
        QVERIFY(page);
        if (first == QLatin1String("opens a page")) {
            connect(page, &QPushButton::clicked, this, showFieldPage);
        } else {
            showFieldPage();
            openDialog();
            QTRY_VERIFY(openModal());
        }
        const QPoint place = onScreen(QPoint(450, 300));
        testing::PlatformMouse mouse;
        mouse.click(place);
        QTRY_VERIFY(field && field->isVisible() && !_form);
        QTRY_COMPARE(_window->childAt(_window->mapFromGlobal(place)), under.data());
        QCOMPARE(QApplication::focusWidget(), field.data());
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(place);
        QCOMPARE(QApplication::focusWidget(), field.data());
        // A click of its own takes it as usual.
        mouse.click(place);
        QCOMPARE(QApplication::focusWidget(), under.data());
    }

    // A held page (a form on its way out) takes no press, nor does the press move the keyboard: the field that
    // had it keeps it, and where nothing had it, nothing gets it.
    void aHeldPageTakesNeitherThePressNorTheFocus_data()
    {
        QTest::addColumn<bool>("fieldFocused");
        QTest::newRow("a field had the keyboard") << true;
        QTest::newRow("nothing had it") << false;
    }

    void aHeldPageTakesNeitherThePressNorTheFocus()
    {
        QFETCH(bool, fieldFocused);
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *field = new QLineEdit;
        auto *under = new QPushButton(QStringLiteral("under"));
        under->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        int clicks = 0;
        connect(under, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        column->addWidget(field);
        column->addWidget(under, 1);
        _navigator->push(page);
        const QPoint place = onScreen(QPoint(450, 300));
        QTRY_COMPARE(_window->childAt(_window->mapFromGlobal(place)), under);
        if (fieldFocused)
            field->setFocus();
        else if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        QTRY_COMPARE(QApplication::focusWidget(), fieldFocused ? field : nullptr);

        holdInput(page);
        testing::PlatformMouse().click(place);
        QCOMPARE(clicks, 0);
        QCOMPARE(QApplication::focusWidget(), fieldFocused ? field : nullptr);
    }

    // A dialog that stays open on a tap beside it stays open on a double click there: the second half
    // reaches its barrier as a double-click event, not as a press the dialog's guard would eat.
    void aDialogKeptOpenOnABarrierTapStaysOpenOnADoubleClick()
    {
        openDialog();
        QTRY_VERIFY(openModal());
        pos::keepOpenOnOutsideTap(_form);
        QCoreApplication::processEvents(); // it takes hold once the dialog is shown
        testing::PlatformMouse().doubleClick(onScreen(QPoint(100, 100)));
        QVERIFY(openModal());
    }

    // A button that acts once per double click takes one click from it, and one from each click of two
    // further apart; a button that counts each tap (a stepper) takes both halves.
    void aButtonThatActsOnceTakesOneClickPerDoubleClick_data()
    {
        QTest::addColumn<bool>("once");
        QTest::addColumn<bool>("apart");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("sent");
        QTest::newRow("double click") << true << false << 1 << 2;
        QTest::newRow("triple click") << true << false << 1 << 3;
        QTest::newRow("two clicks apart") << true << true << 2 << 2;
        QTest::newRow("a stepper's double click") << false << false << 2 << 2;
        QTest::newRow("a stepper's triple click") << false << false << 3 << 3;
    }

    void aButtonThatActsOnceTakesOneClickPerDoubleClick()
    {
        QFETCH(bool, once);
        QFETCH(bool, apart);
        QFETCH(int, clicks);
        QFETCH(int, sent);
        auto *page = qobject_cast<QPushButton *>(_navigator->currentPage());
        QVERIFY(page);
        if (once)
            actOncePerDoubleClick(page);
        const QPoint place = onScreen(QPoint(450, 300));
        testing::PlatformMouse mouse;
        mouse.click(place);
        for (int i = 1; i < sent; ++i) {
            if (apart)
                mouse.click(place);
            else
                mouse.clickSoonAfter(place);
        }
        QCOMPARE(_firstPageClicks, clicks);
    }

    // A button that acts once, its job running after its click (the button disabled, or under a busy cover,
    // meanwhile): a triple click whose third press comes beyond the double-click time of the first is one
    // click, also where the second press reached the cover and not the button. A later click is a click.
    void aChainOfClicksOverItsJobIsOnePress_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::newRow("disabled meanwhile") << false;
        QTest::newRow("covered meanwhile") << true;
    }

    void aChainOfClicksOverItsJobIsOnePress()
    {
        QFETCH(bool, covered);
        auto *page = qobject_cast<QPushButton *>(_navigator->currentPage());
        QVERIFY(page);
        actOncePerDoubleClick(page);
        auto *cover = new QWidget(_window.get());
        cover->setGeometry(_window->rect());
        cover->hide();
        connect(page, &QPushButton::clicked, this, [page, cover, covered] {
            if (covered) {
                cover->show();
                cover->raise();
            } else {
                page->setEnabled(false);
            }
        });
        const QPoint place = onScreen(QPoint(450, 300));
        testing::PlatformMouse mouse;
        mouse.click(place);
        QCOMPARE(_firstPageClicks, 1);
        mouse.clickSoonAfter(place);
        // The job ends.
        cover->hide();
        page->setEnabled(true);
        mouse.clickSoonAfter(place);
        QCOMPARE(_firstPageClicks, 1);
        mouse.click(place);
        QCOMPARE(_firstPageClicks, 2);
    }

    // A toast or a banner goes at a tap: a double or triple click on it does not reach the page it uncovers.
    void aTappedEntrysLaterClicksAreNotForThePageBelow_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::newRow("double click") << 2;
        QTest::newRow("triple click") << 3;
    }

    void aTappedEntrysLaterClicksAreNotForThePageBelow()
    {
        QFETCH(int, clicks);
        QPointer<TapAway> entry = new TapAway;
        AppOverlay::root()->insert(entry);
        const QPoint place = onScreen(entry->geometry().center());
        testing::PlatformMouse mouse;
        mouse.click(place);
        QVERIFY(entry->isHidden());
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(place);
        QCOMPARE(_firstPageClicks, 0);
        mouse.click(place);
        QCOMPARE(_firstPageClicks, 1);
    }
};

PLATTERA_TEST_MAIN(TestPressGuard)
#include "tst_press_guard.moc"
