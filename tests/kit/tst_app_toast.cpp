/*
 * Drives AppToast on a real window while its timers are held back, so a toast's timeout happens
 * when a test fires it. init() builds the window, makes an overlay on it the root and puts
 * FakeTimers in as the scheduler; cleanup() undoes this after hiding the toast. Tests then show
 * toasts through the static calls and read the result from AppToast::current(), the cards in the
 * window and the list of armed timers. The last tests cover text layout and the order alert's
 * title, which need no toast.
 */
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/order_alert_banner.h"
#include "app/kit/toast_card.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::AppOverlay;
using app::AppToast;
using app::ToastCard;
using app::theme::AppColors;
namespace icons = app::theme::MaterialIcons;

// Timers the test fires by hand.
struct FakeTimers {
    // One request to the scheduler. The weak handle lets a test see whether the toast still holds
    // its timer without keeping that timer alive itself.
    struct Armed {
        int ms;
        std::function<void()> fire;
        std::weak_ptr<void> handle;
        bool cancelled() const { return handle.expired(); }
    };
    // Kept in the order asked for, and entries stay after they fire or are cancelled, so armed[1]
    // is the second timer since init().
    std::vector<Armed> armed;

    // The scheduler captures `this`, so this object must stay where it is until another scheduler
    // replaces it.
    void install()
    {
        AppToast::setScheduler([this](int ms, std::function<void()> fire) {
            // Only the ownership of this int matters, not its value. Once the lambda returns, the
            // caller has the sole shared pointer, and dropping it makes cancelled() true.
            auto handle = std::make_shared<int>(0);
            armed.push_back({ms, std::move(fire), handle});
            return std::shared_ptr<void>(handle);
        });
    }
};

class TestAppToast : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    FakeTimers _timers;

    // Hidden cards are skipped, because a replaced toast may still be a child of the window for a
    // while.
    QList<ToastCard *> shownToasts() const
    {
        QList<ToastCard *> shown;
        for (ToastCard *card : _window->findChildren<ToastCard *>())
            if (card->isVisible())
                shown << card;
        return shown;
    }

private slots:
    void init()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(800, 600);
        _window->show();
        // The overlay is a child of the window, so the window deletes it; cleanup() has to clear
        // the root before it resets the window.
        AppOverlay::setRoot(new AppOverlay(_window.get()));
        // Assigned in place, so indexes into `armed` start at 0 again for each test.
        _timers = {};
        _timers.install();
    }

    void cleanup()
    {
        // Hidden first, while the window that holds the card and the scheduler that armed its
        // timer are both still there.
        AppToast::hide();
        AppToast::setScheduler({});
        AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    void twoToastsInARowShowOnlyTheSecondForItsFullTime()
    {
        AppToast::success(_window.get(), QStringLiteral("first"));
        // A QPointer turns null if the card is deleted, so the check below accepts a first toast
        // that is either gone or merely hidden.
        QPointer<ToastCard> first = AppToast::current();
        AppToast::error(_window.get(), QStringLiteral("second"));

        QVERIFY(!first || !first->isVisible());
        QCOMPARE(shownToasts().size(), 1);
        QCOMPARE(AppToast::current()->message(), QStringLiteral("second"));

        // The first toast's timer is gone, so it cannot cut the second short; the second counts its own 2300 ms.
        QCOMPARE(_timers.armed.size(), size_t(2));
        QVERIFY(_timers.armed[0].cancelled());
        QVERIFY(!_timers.armed[1].cancelled());
        QCOMPARE(_timers.armed[1].ms, 2300);
        QVERIFY(AppToast::current());
        // Runs the timeout at once, without waiting out the 2300 ms.
        _timers.armed[1].fire();
        QVERIFY(!AppToast::current());
        QVERIFY(shownToasts().isEmpty());
    }

    void theRealTimerTakesTheToastAway()
    {
        // An empty scheduler takes the fake one out, so here time really passes. The check polls
        // and ends as soon as the toast is gone; 5000 ms is only the limit.
        AppToast::setScheduler({});
        AppToast::success(_window.get(), QStringLiteral("saved"));
        QVERIFY(AppToast::current());
        QTRY_VERIFY_WITH_TIMEOUT(!AppToast::current(), 5000);
    }

    void aToastOfAClosedScreenShowsThroughTheRootOverlay()
    {
        auto *page = new QWidget(_window.get());
        page->show();
        page->hide(); // the screen was closed
        AppToast::success(page, QStringLiteral("logged out"));
        QVERIFY(AppToast::current());
        QCOMPARE(AppToast::current()->parentWidget(), _window.get());
        QVERIFY(AppToast::current()->isVisible());

        // With no widget to start from, the root overlay is the only way to a window.
        AppToast::success(nullptr, QStringLiteral("no screen at all"));
        QCOMPARE(AppToast::current()->parentWidget(), _window.get());
    }

    void aVisibleContextUsesItsOwnWindow()
    {
        // A second top-level window, apart from the one with the root overlay, so the parent shows
        // which of the two was chosen.
        QWidget other;
        other.resize(500, 400);
        auto *child = new QWidget(&other);
        other.show();
        AppToast::warning(child, QStringLiteral("here"));
        QCOMPARE(AppToast::current()->parentWidget(), &other);
        // `other` lives on the stack and is the card's parent, so the toast is put away before
        // both are destroyed.
        AppToast::hide();
    }

    void withoutAnyOverlayNothingIsShown()
    {
        AppOverlay::setRoot(nullptr);
        // Has to be registered before the call that logs it. The text must match exactly, and the
        // test fails if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "[AppToast] Unable to resolve OverlayState to show toast: lost");
        AppToast::show(nullptr, QStringLiteral("lost"));
        QVERIFY(!AppToast::current());
        QVERIFY(_timers.armed.empty());
        AppToast::hide(); // nothing shown: nothing happens
    }

    void kinds_data()
    {
        // `isSuccess`, `given` and `givenIcon` are used by the "show" rows only; the other kinds
        // call their own method and ignore them.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("isSuccess");
        QTest::addColumn<QColor>("given");
        QTest::addColumn<int>("givenIcon");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("icon");
        // A default QColor is invalid, which kinds() reads as "no colour given"; an icon of 0
        // means the same for the icon.
        const QColor none;
        QTest::newRow("success") << "success" << true << none << 0 << AppColors::success << int(icons::checkCircle);
        QTest::newRow("error") << "error" << false << none << 0 << AppColors::error << int(icons::errorOutline);
        QTest::newRow("warning") << "warning" << false << none << 0 << AppColors::warning << int(icons::infoOutline);
        QTest::newRow("show, default") << "show" << true << none << 0 << AppColors::success << int(icons::checkCircle);
        QTest::newRow("show, not a success") << "show" << false << none << 0 << AppColors::error
                                             << int(icons::errorOutline);
        QTest::newRow("show, not a success, own colour keeps the error icon")
            << "show" << false << QColor(Qt::blue) << 0 << QColor(Qt::blue) << int(icons::errorOutline);
        QTest::newRow("show, own colour and icon") << "show" << true << QColor(Qt::magenta) << int(icons::print)
                                                   << QColor(Qt::magenta) << int(icons::print);
    }

    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, isSuccess);
        QFETCH(QColor, given);
        QFETCH(int, givenIcon);
        QFETCH(QColor, colour);
        QFETCH(int, icon);
        if (kind == QLatin1String("success"))
            AppToast::success(_window.get(), kind);
        else if (kind == QLatin1String("error"))
            AppToast::error(_window.get(), kind);
        else if (kind == QLatin1String("warning"))
            AppToast::warning(_window.get(), kind);
        else {
            // Only what the row gives is set, so the toast's own defaults are tested for the rest.
            app::ToastOptions options;
            options.isSuccess = isSuccess;
            if (given.isValid())
                options.color = given;
            if (givenIcon)
                options.icon = char16_t(givenIcon);
            AppToast::show(_window.get(), kind, options);
        }
        QCOMPARE(AppToast::current()->colour(), colour);
        QCOMPARE(int(AppToast::current()->icon()), icon);
    }

    void aTapTakesTheToastAway()
    {
        AppToast::success(_window.get(), QStringLiteral("tap me"));
        ToastCard *card = AppToast::current();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QVERIFY(!AppToast::current());
        // The tap must drop the timer as well as the card, or it could still fire during a later
        // toast.
        QVERIFY(_timers.armed[0].cancelled());
    }

    void sitsAtTheTopCentreWithinTheWindowAndFollowsResizes()
    {
        // 300 letters without a space offer no word break, so the card has to limit its width by
        // itself.
        AppToast::success(_window.get(), QString(300, QLatin1Char('x')));
        ToastCard *card = AppToast::current();
        // The window is 800 wide, so its middle is 400. One pixel either way is allowed, as
        // QRect::center() works in whole pixels.
        QVERIFY(card->geometry().center().x() - 400 <= 1 && card->geometry().center().x() - 400 >= -1);
        QVERIFY(card->y() < 40);
        _window->resize(420, 600);
        // Half of the new width, 420 / 2 = 210, with no new toast shown in between.
        QVERIFY(qAbs(card->geometry().center().x() - 210) <= 1);
        QVERIFY(card->lines().size() <= 2);
        // Later siblings (a page pushed after the toast) do not cover it.
        auto *late = new QWidget(_window.get());
        late->show();
        QTRY_COMPARE(_window->childAt(card->geometry().center()), card);
    }

    void aLongMessageShowsTwoLinesAndAnEllipsis()
    {
        const QFont font = ToastCard::messageFont();
        const QString three = QStringLiteral("one two three four five six seven eight nine ten eleven twelve "
                                             "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty");
        // At 1/3.2 of its full length the text cannot fit on three lines, let alone two, so the
        // second line has to be cut.
        const qreal width = QFontMetricsF(font).horizontalAdvance(three) / 3.2;
        const QStringList lines = ToastCard::layoutLines(three, font, width, 2);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The ellipsis counts towards the width: it must replace text and not be added to a line
        // that is already full.
        QVERIFY(QFontMetricsF(font).horizontalAdvance(lines.last()) <= width);

        const QStringList one = ToastCard::layoutLines(QStringLiteral("short"), font, 400, 2);
        QCOMPARE(one, QStringList{QStringLiteral("short")});
    }

    // The order alert's title is drawn without pictographs the fonts cannot show (an empty box on screen).
    void orderAlertTitlesDropPictographs_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("bell") << QStringLiteral("🔔 ออเดอร์ใหม่เข้ามาแล้ว!") << QStringLiteral("ออเดอร์ใหม่เข้ามาแล้ว!");
        QTest::newRow("money bag") << QStringLiteral("💰 ลูกค้าชำระเงินแล้ว!") << QStringLiteral("ลูกค้าชำระเงินแล้ว!");
        // Covers a sign with a variation selector and two pictographs joined into one. The spaces
        // around them go too: one is left between the words and none at the end.
        QTest::newRow("sequence with selector") << QStringLiteral("แจ้งเตือน ⚠️ ด่วน 👩‍🍳") << QStringLiteral("แจ้งเตือน ด่วน");
        QTest::newRow("baht sign and digits stay") << QStringLiteral("ยอด ฿120 (โต๊ะ 3)") << QStringLiteral("ยอด ฿120 (โต๊ะ 3)");
    }
    void orderAlertTitlesDropPictographs()
    {
        QFETCH(QString, title);
        QFETCH(QString, drawn);
        QCOMPARE(app::OrderAlertBanner::drawableTitle(title), drawn);
        // The banner keeps both texts: titleLine() is the one without pictographs, title() the one
        // passed in.
        app::OrderAlertBanner banner(AppColors::success, icons::checkCircle, title, QStringLiteral("โต๊ะ 1"));
        banner.placeIn(QRect(0, 0, 800, 600));
        QCOMPARE(banner.titleLine(), drawn);
        QCOMPARE(banner.title(), title); // as the alert gave it
    }
};

PLATTERA_TEST_MAIN(TestAppToast)
#include "tst_app_toast.moc"
