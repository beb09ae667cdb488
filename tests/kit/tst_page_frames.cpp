/*
 * Checks the frames that surround a page: how wide their centred column is, what their headers
 * show, and what a tap on an icon, the back tile or a card does. Widths are tested twice, through
 * each frame's static contentWidth and on the widget as laid out, so the calculation and the
 * layout cannot drift apart. Taps are counted in local variables that the callbacks capture by
 * reference. Widgets are shown before they are measured or clicked, because layout and visibility
 * settle only then.
 */
#include "app/kit/bouncing_card.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/premium_page_wrapper.h"
#include "app/kit/responsive_content_shell.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/navigator.h"
#include "app/kit/theme/material_icons.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QtTest>

using namespace app;
namespace icons = app::theme::MaterialIcons;

class TestPageFrames : public QObject {
    Q_OBJECT
private slots:
    // All three frames change at a window width of 1000. From there on the wrapper takes 55 %
    // (2200 gives 1210) and the shells 70 %, which for 2200 is 1540; the page shell caps that at
    // 1440 and the content shell does not. Below 1000 the page shell leaves 999 - 967 = 32 px for
    // margins, the others none.
    void widths_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("column");
        QTest::newRow("wrapper 999: full") << "wrapper" << 999 << 999;
        QTest::newRow("wrapper 1000: 55 %") << "wrapper" << 1000 << 550;
        QTest::newRow("wrapper 2200") << "wrapper" << 2200 << 1210;
        QTest::newRow("page shell 999: full less margins") << "shell" << 999 << 967;
        QTest::newRow("page shell 1000: 70 %") << "shell" << 1000 << 700;
        QTest::newRow("page shell 2200: capped at 1440") << "shell" << 2200 << 1440;
        QTest::newRow("content shell 999: full") << "content" << 999 << 999;
        QTest::newRow("content shell 1000: 70 %") << "content" << 1000 << 700;
        QTest::newRow("content shell 2200: no cap") << "content" << 2200 << 1540;
    }

    void widths()
    {
        QFETCH(QString, frame);
        QFETCH(int, window);
        QFETCH(int, column);
        // Held through the common base so that the layout checks after the branches serve all
        // three frames.
        std::unique_ptr<CentredColumnFrame> widget;
        if (frame == QLatin1String("wrapper")) {
            QCOMPARE(PremiumPageWrapper::contentWidth(window), column);
            widget = std::make_unique<PremiumPageWrapper>(QStringLiteral("t"), QStringLiteral("s"), new QWidget);
        } else if (frame == QLatin1String("shell")) {
            QCOMPARE(ResponsivePageShell::contentWidth(window), column);
            widget = std::make_unique<ResponsivePageShell>(QStringLiteral("t"), icons::menu, new QWidget);
        } else {
            QCOMPARE(ResponsiveContentShell::contentWidth(window), column);
            widget = std::make_unique<ResponsiveContentShell>(new QWidget);
        }
        widget->resize(window, 700);
        widget->show();
        QCOMPARE(widget->column()->width(), column);
        // Whole-pixel rounding needs the tolerance: a 550 px column in a 1000 px window spans 225
        // to 774, whose centre comes out as 499 while window / 2 is 500.
        QVERIFY(qAbs(widget->column()->geometry().center().x() - window / 2) <= 1);
        QCOMPARE(widget->column()->y(), 0);
    }

    void aFrameInsideAWindowFollowsTheWindowsWidth()
    {
        QWidget window;
        window.resize(1400, 800);
        auto *frame = new ResponsiveContentShell(new QWidget, &window);
        frame->setGeometry(0, 0, 1400, 800);
        window.show();
        // 70 % of 1400. After the resize the window is under 1000, so the column takes its full
        // 900 although the frame is still 1400 wide.
        QCOMPARE(frame->column()->width(), 980);
        window.resize(900, 800); // the frame itself keeps its size
        QCOMPARE(frame->column()->width(), 900);
    }

    void headerCutsLongTextsAndRunsTheIconAction()
    {
        int taps = 0;
        const QString longTitle(200, QLatin1Char('W'));
        // Two hundred wide letters cannot fit in a 400 px header, so the title must be cut.
        KelvaroPageHeader header(icons::storefront, longTitle, QStringLiteral("sub"), [&] { ++taps; });
        header.resize(400, 90);
        header.show();
        // The label keeps the whole title apart from what it draws: fullText returns all 200
        // letters, while text ends in the ellipsis character U+2026.
        QCOMPARE(header.titleLabel()->fullText(), longTitle);
        QVERIFY(header.titleLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(header.subtitleLabel()->text(), QStringLiteral("sub"));
        QTest::mouseClick(header.iconTile(), Qt::LeftButton);
        QCOMPARE(taps, 1);

        KelvaroPageHeader plain(icons::storefront, QStringLiteral("t"), QStringLiteral("s"));
        plain.show();
        QTest::mouseClick(plain.iconTile(), Qt::LeftButton); // no action: nothing happens
    }

    void wrapperShowsTheLoaderWhileLoading()
    {
        auto *body = new QLabel(QStringLiteral("rows"));
        PremiumPageWrapper page(QStringLiteral("t"), QStringLiteral("s"), body);
        page.resize(800, 600);
        page.show();
        QVERIFY(body->isVisible());
        // Turning loading on has to create the loader and hide the body in the same call, as
        // nothing here waits for the event loop.
        page.setIsLoading(true);
        auto *loader = page.findChild<KelvaroLoading *>();
        QVERIFY(loader && loader->isVisible());
        QVERIFY(!loader->fullScreen());
        // The loader is the compact form, which has no text label, so the default message can be
        // checked only through message().
        QCOMPARE(loader->message(), PremiumPageWrapper::kDefaultLoadingMessage);
        QVERIFY(!body->isVisible());
        page.setIsLoading(false);
        QVERIFY(body->isVisible());
        // The loader must be gone at once. One merely hidden, or waiting for a deferred delete,
        // would still be found here.
        QVERIFY(!page.findChild<KelvaroLoading *>());
    }

    void wrapperBackClosesThePageUnlessGivenAnAction()
    {
        // Every route name yields a blank widget, which is enough for a base page under the one
        // being tested.
        Navigator navigator([](const RouteSettings &) { return new QWidget; });
        navigator.resize(800, 600);
        navigator.show();
        navigator.pushNamed(QStringLiteral("/"));
        auto *page = new PremiumPageWrapper(QStringLiteral("t"), QStringLiteral("s"), new QWidget);
        navigator.push(page);
        QCOMPARE(navigator.depth(), 2);

        int backs = 0;
        // A given action replaces the closing of the page: the tap is counted and the depth stays
        // at 2.
        page->setOnBack([&] { ++backs; });
        QTest::mouseClick(page->backTile(), Qt::LeftButton);
        QCOMPARE(backs, 1);
        QCOMPARE(navigator.depth(), 2);

        // An empty function brings the default back, so the next tap pops the page and leaves only
        // the base route.
        page->setOnBack({});
        QTest::mouseClick(page->backTile(), Qt::LeftButton);
        QCOMPARE(navigator.depth(), 1);
    }

    void pageShellShowsTheSubtitleRowInPlaceOfTheSubtitle()
    {
        ResponsivePageShell shell(QStringLiteral("เมนู"), icons::menu, new QWidget);
        int taps = 0;
        shell.setOnIconTap([&] { ++taps; });
        shell.resize(1200, 700);
        shell.show();
        auto *subtitle = shell.findChild<ElidedLabel *>(QStringLiteral("ResponsivePageShellSubtitle"));
        // Without a subtitle its label stays hidden; setting a text shows it, and a subtitle row
        // then hides it again although the text is still set.
        QVERIFY(!subtitle->isVisible());
        shell.setSubtitle(QStringLiteral("ทั้งหมด 12 รายการ"));
        QVERIFY(subtitle->isVisible());
        auto *row = new QLabel(QStringLiteral("chips"));
        shell.setSubtitleRow(row);
        QVERIFY(row->isVisible());
        QVERIFY(!subtitle->isVisible());
        QTest::mouseClick(shell.iconTile(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        QVERIFY(shell.child()->isVisible());
    }

    void bouncingCardTapsOnReleaseOverItOnly()
    {
        int taps = 0;
        BouncingCard card(new QLabel(QStringLiteral("ชาไทย")), [&] { ++taps; }, Qt::green);
        card.resize(160, 120);
        card.show();

        // The point is the middle of the 160×120 card. The press registers at once, but the
        // shrinking is animated, so the scale is awaited.
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(80, 60));
        QVERIFY(card.isPressed());
        QTRY_VERIFY(card.scale() < 1.0);
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(80, 60));
        // The tap counts on release, without waiting for the card to spring back to full size.
        QCOMPARE(taps, 1);
        QTRY_COMPARE(card.scale(), 1.0);

        // Sliding off cancels: no tap, and the card springs back.
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(80, 60));
        // Built by hand so that the move carries the held left button. At x = 400 it lies far
        // outside the 160 px card, and sendEvent delivers it before returning, so the state can be
        // checked straight away.
        QMouseEvent move(QEvent::MouseMove, QPointF(400, 60), card.mapToGlobal(QPointF(400, 60)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&card, &move);
        QVERIFY(!card.isPressed());
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(400, 60));
        QCOMPARE(taps, 1);
        QTRY_COMPARE(card.scale(), 1.0);
        // Once back at rest the card must drop its graphics effect altogether, not keep one that
        // no longer changes anything.
        QTRY_VERIFY(!card.graphicsEffect());
    }

    void bouncingCardReactsOnItsTransparentParts()
    {
        int taps = 0;
        auto *inner = new QWidget;
        // The fixed size stops the child from stretching over the 200×200 card, so most of the
        // card has nothing of its own to draw yet must still take the click.
        inner->setFixedSize(20, 20);
        BouncingCard card(inner, [&] { ++taps; }, Qt::green);
        card.resize(200, 200);
        card.show();
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(190, 190));
        QCOMPARE(taps, 1);
    }
};

PLATTERA_TEST_MAIN(TestPageFrames)
#include "tst_page_frames.moc"
