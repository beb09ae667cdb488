#include "app/shell/help_support_screen.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QScrollArea>
#include <QtTest>

using app::HelpSupportScreen;

// Answers the URL launcher channel the way a machine with or without a handler would.
struct FakeLauncher {
    bool canLaunch = true;
    QStringList asked;
    QStringList launched;

    void install()
    {
        // The channel object is a temporary, yet the handler stays registered under the channel's
        // name. The lambda keeps a bare pointer to this launcher, so the launcher must stay alive
        // and in place while calls can arrive.
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kUrlLauncher))
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                const QString url = QString::fromStdString(call.arguments.value("url", std::string()));
                if (call.method == QLatin1String("canLaunch")) {
                    asked << url;
                    co_return canLaunch;
                }
                // Whatever is not canLaunch is recorded as a launch and succeeds, so the flag
                // affects the question alone.
                launched << url;
                co_return true;
            });
    }
    static void remove()
    {
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kUrlLauncher)).setMethodCallHandler({});
    }
};

class TestHelpSupportScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also after a failed one, so a handler can't
    // answer for the next test.
    void cleanup() { FakeLauncher::remove(); }

    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        // Ten digits are grouped 3-3-4: 081, 234, 5678.
        QTest::newRow("ten digits") << "0812345678" << "081-234-5678";
        QTest::newRow("nine digits stay") << "021234567" << "021234567";
        // This is ten characters long as well, so length alone must not trigger the grouping.
        QTest::newRow("not digits stay") << "08123456ab" << "08123456ab";
    }

    void phoneNumbers()
    {
        QFETCH(QString, digits);
        QFETCH(QString, shown);
        QCOMPARE(HelpSupportScreen::formatPhone(digits), shown);
    }

    void contactLinksFollowTheSettings()
    {
        QVERIFY(HelpSupportScreen::chatLink().startsWith(QStringLiteral("https://")));
        QVERIFY(HelpSupportScreen::chatLink().endsWith(QStringLiteral("/ti/p/~") + HelpSupportScreen::supportChatId()));
        const QString tel = HelpSupportScreen::supportPhoneLink();
        QVERIFY(tel.startsWith(QStringLiteral("tel:")));
        // mid(4) drops the four characters of "tel:", which ties the number shown to the number
        // dialled.
        QCOMPARE(HelpSupportScreen::formatPhone(tel.mid(4)), HelpSupportScreen::supportPhoneDisplay());
    }

    void openUrlOpensOnlyWhatTheLauncherCanOpen()
    {
        FakeLauncher launcher;
        launcher.install();
        launcher.canLaunch = false;
        QVERIFY(!testing::await(HelpSupportScreen::_openUrl(QStringLiteral("tel:0812345678"))));
        QCOMPARE(launcher.asked, QStringList{QStringLiteral("tel:0812345678")});
        QVERIFY(launcher.launched.isEmpty());

        launcher.canLaunch = true;
        QVERIFY(testing::await(HelpSupportScreen::_openUrl(QStringLiteral("https://line.me/ti/p/~x"))));
        // One entry is expected, not two: the refused tel link above must not have reached the
        // launch step.
        QCOMPARE(launcher.launched, QStringList{QStringLiteral("https://line.me/ti/p/~x")});

        // No launcher at all: nothing opens and nothing is thrown.
        FakeLauncher::remove();
        QVERIFY(!testing::await(HelpSupportScreen::_openUrl(QStringLiteral("tel:1"))));
    }

    void tappingTheRowsOpensTheirLinks()
    {
        FakeLauncher launcher;
        launcher.install();
        HelpSupportScreen screen;
        screen.resize(1000, 900);
        screen.show();
        auto *line = screen.findChild<QWidget *>(QStringLiteral("HelpSupportLineRow"));
        auto *phone = screen.findChild<QWidget *>(QStringLiteral("HelpSupportPhoneRow"));
        // The click lands 10 pixels inside the right edge, so the row has to react across its
        // width and not only on its text.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 10, line->height() / 2));
        QTRY_COMPARE(launcher.launched, QStringList{HelpSupportScreen::chatLink()});

        // Without a telephone handler the tap does nothing visible.
        launcher.canLaunch = false;
        QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(10, phone->height() / 2));
        // The count is two because the first row's tap asked once already. Polling is needed since
        // the question is sent from a coroutine that may still be running when the click returns.
        QTRY_COMPARE(launcher.asked.size(), 2);
        QCOMPARE(launcher.asked.last(), HelpSupportScreen::supportPhoneLink());
        QCOMPARE(launcher.launched.size(), 1);
        QVERIFY(screen.isVisible());
    }

    void questionsOpenAndCloseOnTap()
    {
        HelpSupportScreen screen;
        screen.resize(800, 1400);
        screen.show();
        const auto answers = screen.findChildren<QLabel *>(QStringLiteral("HelpSupportFaqAnswer"));
        QCOMPARE(answers.size(), 3);
        for (QLabel *answer : answers)
            QVERIFY(!answer->isVisible());
        // The row numbered 1 is paired with answers.at(1), so the rows must be created in the
        // order of their numbers.
        auto *question = screen.findChild<QWidget *>(QStringLiteral("HelpSupportFaq1"))
                             ->findChild<QWidget *>(QStringLiteral("HelpSupportFaqQuestion"));
        QTest::mouseClick(question, Qt::LeftButton);
        // Visibility is read without waiting, so the toggle has to finish within the click.
        QVERIFY(answers.at(1)->isVisible());
        QVERIFY(answers.at(1)->text().contains(QStringLiteral("\"ตั้งค่าใบเสร็จ\"")));
        QVERIFY(!answers.at(0)->isVisible());
        QTest::mouseClick(question, Qt::LeftButton);
        QVERIFY(!answers.at(1)->isVisible());
    }

    void theContentIsAtMost640WideAndCentred()
    {
        HelpSupportScreen screen;
        screen.resize(1280, 800);
        screen.show();
        auto *column = screen.findChild<QWidget *>(QStringLiteral("HelpSupportColumn"));
        QTRY_COMPARE(column->width(), 640);
        const QWidget *viewport = screen.findChild<QScrollArea *>()->viewport();
        const QPoint centre = column->mapTo(viewport, column->rect().center());
        // The centre is measured in the viewport, where a scroll bar's width is already taken off.
        // Two pixels are allowed for integer rounding: a 640 wide column at x 320 in a 1280
        // viewport has its centre at 320 + 319 = 639, against 640.
        QVERIFY2(qAbs(centre.x() - viewport->width() / 2) <= 2, qPrintable(QString::number(centre.x())));
        screen.resize(500, 800);
        // Below the 640 limit the column has to shrink with the window instead of keeping its
        // width and scrolling sideways.
        QTRY_VERIFY(column->width() < 500);
    }
};

PLATTERA_TEST_MAIN(TestHelpSupportScreen)
#include "tst_help_support_screen.moc"
