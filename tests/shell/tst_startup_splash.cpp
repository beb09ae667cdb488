// The splash the app module shows as its first frame, before the application and its theme are loaded.
#include "app/boot/boot.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/theme/app_fonts.h"
#include "app/plattera_app.h"
#include "app/shell/startup/startup_splash.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <QtTest>

using app::StartupSplash;

namespace {

// `window` as it is drawn with its splash at a fixed point of the loop.
QImage drawnAt(QWidget &window, StartupSplash &splash, int loopMs)
{
    auto *loop = splash.findChild<QVariantAnimation *>();
    loop->pause();
    loop->setCurrentTime(loopMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    window.render(&image);
    return image;
}

} // namespace

class TestStartupSplash : public QObject {
    Q_OBJECT
private slots:
    // The first frame comes before the theme (the other faces, the application font, palette and style
    // sheet); the splash must not change when the theme arrives under it.
    void looksTheSameBeforeAndAfterTheTheme()
    {
        app::addSplashFonts();
        StartupSplash splash;
        splash.resize(1280, 720);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        const QImage before = drawnAt(splash, splash, 700);
        app::PlatteraApp::applyTheme(app::assetsDirectory());
        QCoreApplication::processEvents();
        QCOMPARE(drawnAt(splash, splash, 700), before);
    }

    // Handed over to the app, the splash fills the window as it did alone: the swap shows no jump.
    void inTheAppTheSplashIsDrawnAsItWasAlone()
    {
        app::addSplashFonts();
        auto *splash = new StartupSplash;
        splash->resize(1280, 720);
        const QImage alone = drawnAt(*splash, *splash, 700);
        StartupSplash::setFirstFrameSplash(splash);
        app::PlatteraApp root;
        root.start();
        root.resize(1280, 720);
        root.show();
        QCOMPARE(splash->window(), &root);
        const QImage inApp = drawnAt(root, *splash, 700);
        QCOMPARE(inApp, alone);
    }

    // The splash's fonts leave out the fallback list when Kanit has every character of their text, and
    // keep it otherwise; without it the text must look exactly as it does with it.
    void splashFontsSkipTheFallbacksOnlyForTextKanitCovers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("faceOnly");
        QTest::newRow("tagline") << app::KelvaroLoading::kTagline << true;
        QTest::newRow("message") << StartupSplash::kMessage << true;
        QTest::newRow("an emoji") << QStringLiteral("ก๋วยเตี๋ยว 🍜") << false;
        QTest::newRow("Japanese") << QStringLiteral("ラーメン") << false;
    }

    void splashFontsSkipTheFallbacksOnlyForTextKanitCovers()
    {
        QFETCH(QString, text);
        QFETCH(bool, faceOnly);
        app::addSplashFonts();
        const QFont withFallbacks = app::theme::AppFonts::ui(15, QFont::Medium);
        const QFont font = app::theme::AppFonts::uiFor(text, 15, QFont::Medium);
        QCOMPARE(font.families(), faceOnly ? QStringList{app::theme::AppFonts::family} : withFallbacks.families());
        QCOMPARE(font.pixelSize(), 15);
        QCOMPARE(font.weight(), QFont::Medium);
        if (!faceOnly)
            return;
        const auto drawn = [&text](const QFont &with) {
            QImage image(360, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(with);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(4, 28), text);
            return image;
        };
        QCOMPARE(drawn(font), drawn(withFallbacks));
    }

    void theFirstFrameSplashIsHandedOverOnce()
    {
        QVERIFY(!StartupSplash::takeFirstFrameSplash());
        auto shown = std::make_unique<StartupSplash>();
        StartupSplash::setFirstFrameSplash(shown.get());
        QCOMPARE(StartupSplash::takeFirstFrameSplash(), shown.get());
        QVERIFY(!StartupSplash::takeFirstFrameSplash());
        // Gone before anyone took it: nothing to hand over.
        StartupSplash::setFirstFrameSplash(shown.get());
        shown.reset();
        QVERIFY(!StartupSplash::takeFirstFrameSplash());
    }
};

PLATTERA_TEST_MAIN(TestStartupSplash)
#include "tst_startup_splash.moc"
