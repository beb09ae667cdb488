/*
 * Drives the order alerts of AppNotificationService from call to last sound without real time
 * passing. A manual clock replaces the scheduler, fake devices record what would be played or
 * spoken, and the banner appears in a real window. A case usually starts an alert, inspects the
 * banner while the clock stands still, then advances the clock until the task is ready and
 * compares the time-stamped record. Window, banner view, clock and devices are shared by all
 * cases, so init() has to bring preferences, voice and record back to a known state before each
 * one. Data-driven cases check the spoken sentence and the choice of sound file without an alert.
 */
#include "app/kit/app_overlay.h"
#include "app/data/app_notification_service.h"
#include "app/core/manual_scheduler.h"
#include "app/data/notification_settings.h"
#include "app/kit/order_alert_banner.h"
#include "app/core/preferences_store.h"
#include "app/data/thai_voice.h"
#include "app/kit/theme/material_icons.h"
#include "tests/data/fake_alert_devices.h"
#include "tests/support/test_main.h"

#include <QFileInfo>
#include <QtTest>

using app::AppNotificationService;
using app::NotificationSettings;
using app::PreferencesStore;
using app::ThaiVoice;

namespace {
const QString kStore = QStringLiteral("b1");
const QString kNewOrderTitle = QStringLiteral("🔔 ออเดอร์ใหม่เข้ามาแล้ว!");
} // namespace

class TestOrderAlert : public QObject {
    Q_OBJECT

    app::ManualScheduler _clock;
    // Holds the preferences file and the sound file. It is declared before the window, the banner
    // view and the devices, so it is destroyed after them.
    QTemporaryDir _dir;
    std::unique_ptr<QWidget> _window;
    app::OrderAlertBannerView _alertView;
    std::unique_ptr<testing::FakeAlertDevices> _devices;
    QString _soundFile;

    PreferencesStore &prefs() { return PreferencesStore::instance(); }

    // Runs an alert to its end on the manual clock.
    void runAlert(QCoro::Task<> task)
    {
        // Longer than the whole sequence, whose last expected entry comes at 1300, and longer than
        // the time the banner stays up, so the task must be finished afterwards.
        _clock.advance(10000);
        QVERIFY(task.isReady());
    }

    // The store is optional in two ways: a named id selects that store's settings, while an
    // engaged but empty string makes the service fall back to the current store. Leaving the
    // argument out means b1, the store init() prepares.
    QCoro::Task<> newOrderAlert(std::optional<QString> store = kStore)
    {
        return AppNotificationService::showLocalOrderAlert(QStringLiteral("โต๊ะ A1"), kNewOrderTitle,
                                                           QStringLiteral("NEW_ORDER"), std::move(store));
    }

private slots:
    void initTestCase()
    {
        // Sends the standard locations, including the cache folder read further down, to Qt's test
        // directories instead of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // From here on delays elapse only when a case advances _clock, which makes the expected
        // times exact.
        app::Scheduler::setCurrent(&_clock);
        prefs().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 700);
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        AppNotificationService::setAlertView(&_alertView);
        _window->show();
        _devices = std::make_unique<testing::FakeAlertDevices>();
        _soundFile = _dir.filePath(QStringLiteral("alert.mp3"));
        // The local QFile is flushed and closed when this function returns, so the cases find a
        // complete file on disk.
        QFile sound(_soundFile);
        QVERIFY(sound.open(QIODevice::WriteOnly));
        sound.write("ID3");
    }

    void cleanupTestCase()
    {
        _devices.reset();
        // The scheduler holds a pointer to a member of this object, so it is cleared before the
        // object and its clock are destroyed.
        app::Scheduler::setCurrent(nullptr);
    }

    void init()
    {
        prefs().clear();
        prefs().setString(NotificationSettings::soundPathKey + kStore, _soundFile);
        // Makes the next speech configure the voice again. Otherwise a case that counts the setup
        // calls would depend on which cases ran before it.
        ThaiVoice::resetForTesting();
        _clock.advance(60000); // anything left from the test before runs out
        // Comes after the clock has moved, so late calls from the previous case are dropped and
        // the times in the record count from here.
        _devices->reset();
    }

    // An invalid QVariant means the preference is never written, which must behave like true. The
    // times add up: the sound plays at 0 and 600 and the voice follows 700 later, at 1300. With
    // the sound off the 700 wait remains, so speech comes at 700.
    void sequence_data()
    {
        QTest::addColumn<QVariant>("sound");
        QTest::addColumn<QVariant>("voice");
        QTest::addColumn<QStringList>("heard");
        const QString speech = QStringLiteral("speak มีออเดอร์ใหม่ โต๊ะ A1");
        QTest::newRow("settings unset") << QVariant() << QVariant()
                                        << QStringList{"0 play alert.mp3", "600 play alert.mp3", "1300 " + speech};
        QTest::newRow("both on") << QVariant(true) << QVariant(true)
                                 << QStringList{"0 play alert.mp3", "600 play alert.mp3", "1300 " + speech};
        QTest::newRow("sound off") << QVariant(false) << QVariant() << QStringList{"700 " + speech};
        QTest::newRow("voice off") << QVariant() << QVariant(false)
                                   << QStringList{"0 play alert.mp3", "600 play alert.mp3"};
        QTest::newRow("both off") << QVariant(false) << QVariant(false) << QStringList{};
    }

    void sequence()
    {
        QFETCH(QVariant, sound);
        QFETCH(QVariant, voice);
        QFETCH(QStringList, heard);
        // Only valid values are written. An invalid QVariant converts to false, so storing it
        // would turn the "settings unset" row into "both off".
        if (sound.isValid())
            prefs().setBool(NotificationSettings::soundEnabledKey + kStore, sound.toBool());
        if (voice.isValid())
            prefs().setBool(NotificationSettings::voiceEnabledKey + kStore, voice.toBool());

        // The alert runs up to its first wait before returning, so the banner can be checked
        // before the clock moves. Rows that expect silence still have to show it.
        auto alert = newOrderAlert();
        app::OrderAlertBanner *banner = _alertView.currentBanner();
        QVERIFY(banner);
        QCOMPARE(banner->title(), kNewOrderTitle);
        QCOMPARE(banner->body(), QStringLiteral("โต๊ะ A1"));
        QCOMPARE(banner->colour(), app::OrderAlertBannerView::newOrderColour);
        QVERIFY(banner->isVisible());
        runAlert(std::move(alert));
        QCOMPARE(_devices->heard(), heard);
    }

    // Two alerts run within one record, so a count of 1 for each setup call shows that the second
    // alert reused the voice.
    void theVoiceIsSetUpOnceAndStopsTheSpeechBefore()
    {
        runAlert(newOrderAlert());
        runAlert(newOrderAlert());
        QCOMPARE(_devices->calls.filter(QStringLiteral("setLanguage th-TH")).size(), 1);
        QCOMPARE(_devices->calls.filter(QStringLiteral("setSpeechRate 0.45")).size(), 1);
        QCOMPARE(_devices->calls.filter(QStringLiteral("setPitch 1.0")).size(), 1);
        // With a regular expression, indexOf() needs the whole entry to match, so the pattern
        // covers the leading time stamp and the text after "speak". This finds the first speech.
        const int speak = int(_devices->calls.indexOf(QRegularExpression(QStringLiteral("\\d+ speak .*"))));
        // Rules out both -1, for no speech at all, and 0, which would leave no entry before it to
        // read in the next check.
        QVERIFY(speak > 0);
        QVERIFY(_devices->calls.at(speak - 1).endsWith(QLatin1String(" stop")));
    }

    void aStoreOfItsOwnOrTheCurrentOneDecides()
    {
        // The alert is for b2, whose sound is off; the current store's settings do not count.
        prefs().setBool(NotificationSettings::soundEnabledKey + QStringLiteral("b2"), false);
        runAlert(newOrderAlert(QStringLiteral("b2")));
        QCOMPARE(_devices->heard(), QStringList{"700 speak มีออเดอร์ใหม่ โต๊ะ A1"});

        _devices->reset();
        prefs().setString(NotificationSettings::startupBrandIdKey, QStringLiteral("b2"));
        // An empty id is not the same as no id: it leads to the store named under
        // startupBrandIdKey, now b2, whose sound is still off.
        runAlert(newOrderAlert(QString()));
        QCOMPARE(_devices->heard(), QStringList{"700 speak มีออเดอร์ใหม่ โต๊ะ A1"});
    }

    void theUploadedSoundIsPlayedFromTheUsersOwnCache()
    {
        // This value is a marker in place of a file path. The sound itself has to come from the
        // base64 text stored for the same store.
        prefs().setString(NotificationSettings::soundPathKey + kStore, NotificationSettings::webLoadedSound);
        runAlert(newOrderAlert());
        // Without an uploaded sound nothing plays, and the voice still follows.
        QCOMPARE(_devices->heard(), QStringList{"700 speak มีออเดอร์ใหม่ โต๊ะ A1"});

        _devices->reset();
        // The service decodes this text into plattera_custom.mp3 in the cache folder and plays
        // that file, which is why the name in the record changes.
        prefs().setString(NotificationSettings::soundBase64Key + kStore, QString::fromLatin1(QByteArray("ID3-custom").toBase64()));
        runAlert(newOrderAlert());
        QCOMPARE(_devices->heard(), (QStringList{"0 play plattera_custom.mp3", "600 play plattera_custom.mp3",
                                                 "1300 speak มีออเดอร์ใหม่ โต๊ะ A1"}));
        QFile written(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                          .filePath(QStringLiteral("plattera_custom.mp3")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("ID3-custom"));
        // Not a file of a predictable name in the shared temporary folder (the test's home may lie below it).
        QVERIFY(QFileInfo(written).absolutePath() != QDir(QDir::tempPath()).absolutePath());

        _devices->reset();
        // Qt's default base64 decoding skips foreign characters and would still make bytes from
        // the letters here. Silence shows that the text is refused as a whole, and that the custom
        // sound of the step before is not played in its place.
        prefs().setString(NotificationSettings::soundBase64Key + kStore, QStringLiteral("%%% not base64"));
        runAlert(newOrderAlert());
        QCOMPARE(_devices->heard(), QStringList{"700 speak มีออเดอร์ใหม่ โต๊ะ A1"});
    }

    // Errors from the player and the voice must stay inside the alert: the banner still appears
    // and the task still completes. The fake records nothing for a failing call, hence the empty
    // list.
    void failingDevicesLeaveTheRestOfTheAlert()
    {
        _devices->audioFails = true;
        _devices->speechFails = true;
        auto alert = newOrderAlert();
        QVERIFY(_alertView.currentBanner());
        runAlert(std::move(alert));
        QVERIFY(_devices->calls.isEmpty());
    }

    void aLaterBannerReplacesTheFirstAndItsTimerCountsFromItself()
    {
        AppNotificationService::showTopNotification(app::OrderAlertKind::NewOrder, QStringLiteral("โต๊ะ 1"),
                                                    kNewOrderTitle);
        // A QPointer turns null if the banner is deleted, so the later check works whether the
        // replaced banner is destroyed or merely hidden.
        QPointer<app::OrderAlertBanner> first = _alertView.currentBanner();
        _clock.advance(2000);
        // The title "x" must not appear, because ORDER_PAID brings its own title.
        auto paid = AppNotificationService::showLocalOrderAlert(QStringLiteral("โต๊ะ 2"), QStringLiteral("x"),
                                                                QStringLiteral("ORDER_PAID"), kStore);
        app::OrderAlertBanner *second = _alertView.currentBanner();
        QVERIFY(second && second != first);
        QVERIFY(!first || !first->isVisible());
        QCOMPARE(second->title(), QStringLiteral("💰 ลูกค้าชำระเงินแล้ว!"));
        QCOMPARE(second->colour(), app::OrderAlertBannerView::orderPaidColour);
        QCOMPARE(second->icon(), app::theme::MaterialIcons::checkCircle);
        // The second banner starts at 2000. If the first one's timer still acted, it would remove
        // the second 2000 ms too early; instead it must last until exactly kBannerMs after its own
        // start.
        _clock.advance(AppNotificationService::kBannerMs - 1);
        QCOMPARE(_alertView.currentBanner(), second);
        _clock.advance(1);
        QVERIFY(!_alertView.currentBanner());
        QVERIFY(paid.isReady());

        // Another type shows the given title in indigo; a tap takes it away at once.
        AppNotificationService::showLocalOrderAlert(QStringLiteral("สถานะ"), QStringLiteral("อัปเดต"),
                                                    QStringLiteral("SILENT_UPDATE"), kStore);
        app::OrderAlertBanner *other = _alertView.currentBanner();
        QCOMPARE(other->title(), QStringLiteral("อัปเดต"));
        QCOMPARE(other->colour(), app::OrderAlertBannerView::otherColour);
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(!_alertView.currentBanner());
    }

    void theBannerFitsTheWindow()
    {
        // Long runs of a single Thai letter offer no spaces to wrap at, which is the hardest text
        // to keep within the width.
        AppNotificationService::showTopNotification(app::OrderAlertKind::Other, QString(300, QChar(0x0E01)),
                                                    QString(200, QChar(0x0E02)));
        app::OrderAlertBanner *banner = _alertView.currentBanner();
        QVERIFY(banner->geometry().width() < app::OrderAlertBanner::kMaxWidth + 80);
        QCOMPARE(banner->geometry().center().x(), _window->rect().center().x());
        // The window shrinks while the banner is open, so the banner has to follow the resize and
        // not only measure once when shown.
        _window->resize(400, 600);
        QVERIFY(banner->geometry().width() <= 400 - 2 * app::OrderAlertBanner::kSideGap + 80);
        // The window is shared, so its size is restored and the banner closed for the cases that
        // follow.
        _window->resize(1000, 700);
        QTest::mouseClick(banner, Qt::LeftButton);
    }

    // The sentence is an opening chosen by type plus the cleaned body. Parenthesised parts and #
    // tags are dropped and runs of blanks or line breaks become one space; if nothing is left, a
    // fixed phrase stands in for the body. In "(a) b (c)" each pair is removed separately, leaving
    // "b", where a greedy match would swallow all of it.
    void spokenText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("new order") << "โต๊ะ A1" << "NEW_ORDER" << "มีออเดอร์ใหม่ โต๊ะ A1";
        QTest::newRow("paid") << "โต๊ะ 5" << "ORDER_PAID" << "มีการชำระเงินแล้ว โต๊ะ 5";
        QTest::newRow("other type speaks the title") << "โต๊ะ 5" << "SILENT_UPDATE" << "หัวข้อ โต๊ะ 5";
        QTest::newRow("only noise left") << " (ทดสอบ) #tag99 " << "NEW_ORDER" << "มีออเดอร์ใหม่ หน้าร้าน";
        QTest::newRow("noise and blanks") << "โต๊ะ  (VIP)  A1\n #x ด่วน" << "NEW_ORDER" << "มีออเดอร์ใหม่ โต๊ะ A1 ด่วน";
        QTest::newRow("shortest parentheses") << "(a) b (c)" << "NEW_ORDER" << "มีออเดอร์ใหม่ b";
    }

    void spokenText()
    {
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QString, sentence);
        QCOMPARE(ThaiVoice::sentence(body, QStringLiteral("หัวข้อ"), type), sentence);
    }

    // The first non-empty entry wins, in the order store, global, last selected, default. An empty
    // string counts as unset. Without a store the first step is skipped, so "g.mp3" is chosen
    // although "ding.mp3" is stored.
    void soundChoice_data()
    {
        QTest::addColumn<QString>("storeSound");
        QTest::addColumn<QString>("globalSound");
        QTest::addColumn<QString>("lastSound");
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<QString>("chosen");
        const QString fallback = NotificationSettings::defaultSound;
        QTest::newRow("nothing set") << "" << "" << "" << true << fallback;
        QTest::newRow("store's own") << "ding.mp3" << "g.mp3" << "l.mp3" << true << "ding.mp3";
        QTest::newRow("global next") << "" << "g.mp3" << "l.mp3" << true << "g.mp3";
        QTest::newRow("last selected next") << "" << "" << "l.mp3" << true << "l.mp3";
        QTest::newRow("no store skips the store's") << "ding.mp3" << "g.mp3" << "" << false << "g.mp3";
    }

    void soundChoice()
    {
        QFETCH(QString, storeSound);
        QFETCH(QString, globalSound);
        QFETCH(QString, lastSound);
        QFETCH(bool, withStore);
        QFETCH(QString, chosen);
        prefs().clear();
        prefs().setString(NotificationSettings::soundPathKey + kStore, storeSound);
        prefs().setString(NotificationSettings::globalSoundPathKey, globalSound);
        prefs().setString(NotificationSettings::lastSelectedSoundKey, lastSound);
        QCOMPARE(NotificationSettings::sound(withStore ? std::optional<QString>(kStore) : std::nullopt), chosen);
    }

    void previewsPlayOnceAndSpeakTheTestSentence()
    {
        // The preview takes no store argument, so the current store must be b1 for it to find
        // alert.mp3.
        prefs().setString(NotificationSettings::startupBrandIdKey, kStore);
        auto preview = AppNotificationService::previewNotification();
        QCOMPARE(_alertView.currentBanner()->title(), QStringLiteral("ทดสอบการแจ้งเตือน"));
        // Advancing by just the voice delay is enough to finish the task: one play at 0, without
        // the repeat at 600 of a real alert, and the speech at 800.
        _clock.advance(AppNotificationService::kPreviewVoiceDelayMs);
        QVERIFY(preview.isReady());
        QCOMPARE(_devices->heard(),
                 (QStringList{"0 play alert.mp3",
                              "800 speak ทดสอบการแจ้งเตือน ระบบ เคลวาโร พร้อมใช้งาน มีออเดอร์ใหม่เข้ามา"}));
    }
};

PLATTERA_TEST_MAIN(TestOrderAlert)
#include "tst_order_alert.moc"
