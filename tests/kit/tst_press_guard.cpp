// A double click, as the window system delivers it (the second press reaching the widget only as a
// double-click event), is one press where a press changes what is under the pointer: a page or dialog the
// first click opened, or the page a dialog it closed uncovers, does not take the second half; a press
// elsewhere within the double-click time is a press of its own. A button that acts once per double click
// takes one click from it.
#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/kit/press_guard.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/pos_item_dialogs.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"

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
    void theSecondHalfIsNotANewPress_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("samePlace");
        const QPoint centre(450, 300); // on the dialog's button
        const QPoint corner(100, 100); // on the barrier around it
        QTest::newRow("opens a page, double click") << "opens a page" << centre << true;
        QTest::newRow("opens a page, then a press elsewhere") << "opens a page" << centre << false;
        QTest::newRow("opens a dialog, double click on its button") << "opens a dialog" << centre << true;
        QTest::newRow("opens a dialog, double click on its barrier") << "opens a dialog" << corner << true;
        QTest::newRow("opens a dialog, then a press elsewhere") << "opens a dialog" << corner << false;
        QTest::newRow("closes a dialog, double click") << "closes a dialog" << centre << true;
        QTest::newRow("closes a dialog, then a press elsewhere") << "closes a dialog" << centre << false;
    }

    void theSecondHalfIsNotANewPress()
    {
        QFETCH(QString, first);
        QFETCH(QPoint, at);
        QFETCH(bool, samePlace);
        const QPoint elsewhere = at + QPoint(200, 150);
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
        QTest::newRow("double click") << true << false << 1;
        QTest::newRow("two clicks apart") << true << true << 2;
        QTest::newRow("a stepper's double click") << false << false << 2;
    }

    void aButtonThatActsOnceTakesOneClickPerDoubleClick()
    {
        QFETCH(bool, once);
        QFETCH(bool, apart);
        QFETCH(int, clicks);
        auto *page = qobject_cast<QPushButton *>(_navigator->currentPage());
        QVERIFY(page);
        if (once)
            actOncePerDoubleClick(page);
        const QPoint place = onScreen(QPoint(450, 300));
        testing::PlatformMouse mouse;
        mouse.click(place);
        if (apart)
            mouse.click(place);
        else
            mouse.clickSoonAfter(place);
        QCOMPARE(_firstPageClicks, clicks);
    }
};

PLATTERA_TEST_MAIN(TestPressGuard)
#include "tst_press_guard.moc"
