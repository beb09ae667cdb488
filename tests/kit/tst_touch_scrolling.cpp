#include "app/kit/press_guard.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/swipe_area.h"
#include "app/kit/touch_scrolling.h"
#include "tests/kit/touch_input.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"

#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using app::PullToRefresh;
using app::SwipeArea;
using app::TouchScrolling;
using touchinput::Input;

namespace {

// A window with a list of `rows` buttons, 40 high, in a 400 × 300 scrolling area; clicks are counted.
struct ButtonList {
    QWidget window;
    QScrollArea *area = new QScrollArea(&window);
    QList<QPushButton *> buttons;
    int clicks = 0;

    explicit ButtonList(int rows = 40)
    {
        window.resize(400, 300);
        area->setGeometry(0, 0, 400, 300);
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < rows; ++i) {
            auto *button = new QPushButton(QStringLiteral("row %1").arg(i));
            button->setFixedHeight(40);
            QObject::connect(button, &QPushButton::clicked, &window, [this] { ++clicks; });
            column->addWidget(button);
            buttons.append(button);
        }
        column->addStretch();
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QScrollBar *bar() const { return area->verticalScrollBar(); }
    QWidget *viewport() const { return area->viewport(); }
};

// Down from near the top of `area`, a frame between moves, until the content has followed the finger past
// the threshold; let go there unless `hold`.
void pullDown(Input input, QWidget *area, PullToRefresh *pull, bool hold = false)
{
    touchinput::press(input, area, QPoint(200, 20));
    for (int step = 1; step <= 10; ++step) {
        touchinput::pause(input, 16);
        touchinput::move(input, area, QPoint(200, 20 + 25 * step));
    }
    QTRY_VERIFY(pull->pull() >= PullToRefresh::kThreshold);
    if (!hold)
        touchinput::release(input, area, QPoint(200, 270));
}

// Up the list fast and let go, so that it flies on; the list's scroller, moving.
QScroller *flingUp(Input input, ButtonList &list)
{
    touchinput::drag(input, list.area, QPoint(200, 280), QPoint(200, 20), 4);
    QScroller *scroller = QScroller::scroller(list.viewport());
    [&] { QVERIFY(scroller->state() == QScroller::Scrolling); }();
    return scroller;
}

} // namespace

class TestTouchScrolling : public QObject {
    Q_OBJECT

    QTimer _gate; // a load waits for it
    int _loads = 0;

    QCoro::Task<> gatedLoad()
    {
        ++_loads;
        co_await qCoro(&_gate, &QTimer::timeout);
    }

private slots:
    void init()
    {
        TouchScrolling::install();
        _loads = 0;
        _gate.setSingleShot(true);
        _gate.stop();
    }
    void cleanup()
    {
        TouchScrolling::uninstall();
        _gate.stop();
    }

    void inputs_data()
    {
        QTest::addColumn<Input>("input");
        QTest::newRow("finger") << Input::Finger;
        QTest::newRow("mouse") << Input::Mouse;
    }

    // A drag moves the list and clicks nothing, not even the row it started on; a tap still clicks.
    void aDragScrollsAndNeverClicks_data() { inputs_data(); }
    void aDragScrollsAndNeverClicks()
    {
        QFETCH(Input, input);
        ButtonList list;
        touchinput::drag(input, list.area, QPoint(200, 250), QPoint(200, 40));
        QTRY_VERIFY(list.bar()->value() > 100);
        QCOMPARE(list.clicks, 0);
        QTRY_VERIFY(QScroller::scroller(list.viewport())->state() == QScroller::Inactive); // the fling is over

        const int scrolled = list.bar()->value();
        touchinput::tap(input, list.area, QPoint(200, 100));
        QCOMPARE(list.clicks, 1);
        QCOMPARE(list.bar()->value(), scrolled);
    }

    // A tap's press, held back till it is a tap, reaches the button with the time it was pressed at (what
    // tells a double click's second press from a new one), not the time it was handed on.
    void aTapsPressKeepsItsTime()
    {
        ButtonList list;
        struct Times : QObject {
            QList<quint64> atWindow, atButton;
            QWidget *button = nullptr;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress) {
                    const quint64 time = static_cast<QMouseEvent *>(event)->timestamp();
                    if (watched->isWindowType())
                        atWindow << time;
                    else if (watched == button)
                        atButton << time;
                }
                return false;
            }
        } times;
        times.button = list.buttons[2];
        qApp->installEventFilter(&times); // after the drag handling: hears the press before it is held
        touchinput::tap(Input::Mouse, list.area, QPoint(200, 100));
        qApp->removeEventFilter(&times);
        QCOMPARE(list.clicks, 1);
        QVERIFY(!times.atWindow.isEmpty() && times.atWindow.constFirst() > 0);
        QCOMPARE(times.atButton, QList<quint64>{times.atWindow.constFirst()});
    }

    // A double click on a row that acts once per double click is one click in a list too: the second press,
    // held back till it is a tap, goes on with its own time, so the row knows it for the first's partner.
    void aDoubleClickOnARowThatActsOnceIsOneClick()
    {
        ButtonList list;
        QPushButton *row = list.buttons[2];
        app::actOncePerDoubleClick(row);
        testing::PlatformMouse().doubleClick(row->mapToGlobal(row->rect().center()));
        QCOMPARE(list.clicks, 1);
    }

    // Held still, the press reaches the button (it shows pressed); a drag after that lets it go unclicked.
    void aHeldPressShowsThenADragLetsGo_data() { inputs_data(); }
    void aHeldPressShowsThenADragLetsGo()
    {
        QFETCH(Input, input);
        ButtonList list;
        QPushButton *under = list.buttons[2];
        const QPoint start = under->mapTo(list.area, under->rect().center());
        touchinput::press(input, list.area, start);
        QVERIFY(!under->isDown());
        QTRY_VERIFY(under->isDown());
        for (int step = 1; step <= 8; ++step) {
            touchinput::pause(input, 16);
            touchinput::move(input, list.area, start - QPoint(0, 12 * step));
        }
        QVERIFY(!under->isDown());
        touchinput::release(input, list.area, start - QPoint(0, 96));
        QCOMPARE(list.clicks, 0);
        QTRY_VERIFY(list.bar()->value() > 40);
    }

    // A finger's tap gives a text field its focus; the mouse still selects text by dragging over it.
    void textFieldsKeepTheirPresses()
    {
        ButtonList list;
        auto *field = new QLineEdit(QStringLiteral("สวัสดีครับ hello world"));
        static_cast<QVBoxLayout *>(list.area->widget()->layout())->insertWidget(0, field);
        QTRY_VERIFY(field->isVisible() && field->width() > 300);
        const QPoint centre = field->mapTo(list.area, field->rect().center());
        touchinput::tap(Input::Finger, list.area, centre);
        QTRY_VERIFY(field->hasFocus());
        field->deselect();
        touchinput::drag(Input::Mouse, list.area, QPoint(10, centre.y()), QPoint(380, centre.y() + 30));
        QVERIFY(field->hasSelectedText());
        QCOMPARE(list.bar()->value(), 0);
    }

    // A finger on a flying list stops it, and that touch clicks nothing that flies past; the next tap does.
    void aTapOnAFlingStopsItAndClicksNothing_data() { inputs_data(); }
    void aTapOnAFlingStopsItAndClicksNothing()
    {
        QFETCH(Input, input);
        ButtonList list(120);
        QScroller *scroller = flingUp(input, list);
        if (QTest::currentTestFailed())
            return;
        touchinput::tap(input, list.area, QPoint(200, 150));
        QCOMPARE(scroller->state(), QScroller::Inactive);
        QCOMPARE(list.clicks, 0);
        const int stopped = list.bar()->value();
        touchinput::tap(input, list.area, QPoint(200, 150));
        QCOMPARE(list.clicks, 1);
        QCOMPARE(list.bar()->value(), stopped);
    }

    // A busy till hands a quick fling over late: the list flies at the speed its events carry (made a frame
    // apart), however long each waited to be handled, and nothing is clicked.
    void aQuickFlingHandedOverLateStillFlies()
    {
        ButtonList list(120);
        touchinput::lateDrag(list.area, QPoint(200, 280), QPoint(200, 130), 5, 250);
        QCOMPARE(QScroller::scroller(list.viewport())->state(), QScroller::Scrolling);
        QCOMPARE(list.clicks, 0);
    }

    // A wheel turn, as the window receives it, stops a fling at once.
    void aWheelTurnStopsAFling()
    {
        ButtonList list(120);
        QScroller *scroller = flingUp(Input::Mouse, list);
        if (QTest::currentTestFailed())
            return;
        const QPointF at(200, 150);
        QWheelEvent wheel(at, list.window.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list.window.windowHandle(), &wheel);
        QCOMPARE(scroller->state(), QScroller::Inactive);
    }

    // The wheel scrolls as before.
    void theWheelStillScrolls()
    {
        ButtonList list;
        QWheelEvent wheel(QPointF(200, 150), list.viewport()->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        QVERIFY(list.bar()->value() > 0);
    }

    // Pulled past the threshold and let go: one load, one turning indicator that ends with the load; a pull
    // meanwhile starts nothing more; a short pull starts nothing at all.
    void aPullReloadsOnceAndEndsTheIndicator_data() { inputs_data(); }
    void aPullReloadsOnceAndEndsTheIndicator()
    {
        QFETCH(Input, input);
        ButtonList list(3); // content shorter than the area: it can still be pulled
        auto *pull = new PullToRefresh(list.area, [this] { return gatedLoad(); });
        QSignalSpy finished(pull, &PullToRefresh::refreshFinished);

        touchinput::drag(input, list.area, QPoint(200, 20), QPoint(200, 60));
        QTRY_VERIFY(QScroller::scroller(list.viewport())->state() == QScroller::Inactive);
        QCOMPARE(_loads, 0);

        pullDown(input, list.area, pull, true);
        QVERIFY(pull->indicator()->isVisible());
        QCOMPARE(_loads, 0); // not before the finger lets go
        touchinput::release(input, list.area, QPoint(200, 270));
        QCOMPARE(_loads, 1);
        QVERIFY(pull->isRefreshing());
        QVERIFY(pull->indicator()->isVisible() && pull->indicator()->isSpinning());
        QCOMPARE(list.clicks, 0);

        QTRY_VERIFY(QScroller::scroller(list.viewport())->state() == QScroller::Inactive);
        pullDown(input, list.area, pull);
        QTRY_VERIFY(QScroller::scroller(list.viewport())->state() == QScroller::Inactive);
        QCOMPARE(_loads, 1);
        QCOMPARE(list.area->findChildren<app::PullIndicator *>().size(), 1);

        _gate.start(0);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!pull->isRefreshing());
        QVERIFY(!pull->indicator()->isVisible());
        QCOMPARE(_loads, 1);
    }

    // A screen that is loading on its own refuses a pull.
    void aBusyScreenIgnoresAPull()
    {
        ButtonList list(3);
        auto *pull = new PullToRefresh(list.area, [this] { return gatedLoad(); });
        bool busy = true;
        pull->setBusy([&busy] { return busy; });
        pullDown(Input::Finger, list.area, pull);
        QTRY_VERIFY(QScroller::scroller(list.viewport())->state() == QScroller::Inactive);
        QCOMPARE(_loads, 0);
        QVERIFY(!pull->indicator()->isVisible());
        busy = false;
        pullDown(Input::Finger, list.area, pull);
        QCOMPARE(_loads, 1);
        _gate.start(0);
        QTRY_VERIFY(!pull->isRefreshing());
    }

    // Sideways on a swipe area pages it (and clicks nothing on it); up and down still scrolls the list.
    void aSwipeAreaPagesSidewaysOnly_data() { inputs_data(); }
    void aSwipeAreaPagesSidewaysOnly()
    {
        QFETCH(Input, input);
        ButtonList list;
        QWidget *pages = list.buttons[1]; // a button as the paged widget: a swipe must not click it
        auto *swipe = new SwipeArea(pages);
        QSignalSpy swiped(swipe, &SwipeArea::swiped);
        const int y = pages->mapTo(list.area, pages->rect().center()).y();

        touchinput::drag(input, list.area, QPoint(300, y), QPoint(100, y));
        QCOMPARE(swiped.size(), 1);
        QCOMPARE(swiped.first().first().toInt(), 1);
        touchinput::drag(input, list.area, QPoint(100, y), QPoint(300, y));
        QCOMPARE(swiped.size(), 2);
        QCOMPARE(swiped.last().first().toInt(), -1);
        QCOMPARE(list.bar()->value(), 0);

        touchinput::drag(input, list.area, QPoint(200, y + 150), QPoint(200, y));
        QTRY_VERIFY(list.bar()->value() > 50);
        QCOMPARE(swiped.size(), 2);
        QCOMPARE(list.clicks, 0);
    }

    // How a release pages: fast enough by its direction; slower by the distance, unless only speed counts.
    void swipeRules_data()
    {
        QTest::addColumn<bool>("speedOnly");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<int>("step");
        QTest::newRow("fast left") << false << -30.0 << -250.0 << 1;
        QTest::newRow("fast right") << false << 30.0 << 250.0 << -1;
        QTest::newRow("slow and short") << false << -60.0 << -150.0 << 0;
        QTest::newRow("slow but far") << false << -150.0 << -50.0 << 1;
        QTest::newRow("slow but far, speed only") << true << -150.0 << -50.0 << 0;
        QTest::newRow("at the speed exactly") << true << -150.0 << -200.0 << 0;
        QTest::newRow("just above it") << true << -150.0 << -201.0 << 1;
    }
    void swipeRules()
    {
        QFETCH(bool, speedOnly);
        QFETCH(double, dx);
        QFETCH(double, velocity);
        QFETCH(int, step);
        QWidget page;
        page.resize(400, 300);
        SwipeArea swipe(&page, speedOnly ? SwipeArea::Rule::SpeedOnly : SwipeArea::Rule::SpeedOrDistance);
        QCOMPARE(swipe.stepFor(dx, velocity), step);
    }
};

PLATTERA_TEST_MAIN(TestTouchScrolling)
#include "tst_touch_scrolling.moc"
