#pragma once

#include "app/core/order_alert_view.h"
#include "app/data/alert_audio_player.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace engine {
class EventSubscription;
}

namespace app {

// Push messages and the order alert. Static only; UI thread.
//
// Push: Firebase is started with the deployment's options, this terminal's device token is registered
// with the back end, and each push message goes to the print queue's hand-off and then to the alert. Where
// no messaging plug-in answers (this host), initialize() logs that messaging is not supported and ends
// normally, so the background services started after it still run.
//
// The alert: a banner for 4 s, the alert sound twice 600 ms apart, and 700 ms after the sound a Thai
// sentence, each subject to the store's sound and voice settings.
class AppNotificationService {
public:
    static constexpr int kBannerMs = 4000;
    static constexpr int kRepeatSoundMs = 600;
    static constexpr int kVoiceDelayMs = 700;
    static constexpr int kPreviewVoiceDelayMs = 800;
    static constexpr int kTokenAttempts = 5;
    static constexpr int kTokenRetryMs = 1000;
    static constexpr int kTokenSaveTimeoutMs = 20000;

    // The event streams a messaging plug-in feeds (none does on this host): new device tokens, messages
    // in front, messages that opened the application, messages in the background.
    static const QString tokenRefreshStream;
    static const QString messageStream;
    static const QString openedAppStream;
    static const QString backgroundMessageStream;

    // The print queue's hand-off (AutoPrintService::handleRemoteMessage), given every push message.
    using RemoteMessageHandler = std::function<QCoro::Task<>(Json message)>;
    static void setRemoteMessageHandler(RemoteMessageHandler handler);

    static QCoro::Task<> initialize();
    // True when a device token was obtained and sent to the back end.
    static QCoro::Task<bool> enableForCurrentDevice();
    // Creates the default Firebase app when none exists. False when the deployment has no Firebase
    // options (push is then unavailable); platform errors other than a duplicate app are thrown.
    static QCoro::Task<bool> _ensureFirebaseInitialized();

    // `brandId`: the store the alert is for; none or "" means the current store. `orderId`: the order a
    // "NEW_ORDER" alert announces. One order reaches the till by several ways (two realtime topics, the
    // poll, a push message, a reconnect); it is announced once, whichever comes first.
    static QCoro::Task<> showLocalOrderAlert(QString body, QString title, QString type,
                                             std::optional<QString> brandId = std::nullopt,
                                             std::optional<QString> orderId = std::nullopt);
    // How many order alerts of each part have started since the process began: banners, sounds (one per
    // alert, however often it repeats) and spoken sentences.
    struct AlertCounts {
        int banners = 0;
        int sounds = 0;
        int voices = 0;
    };
    static AlertCounts alertCounts();
    // The orders announced so far are forgotten (tests).
    static void forgetAnnouncedOrders();
    static constexpr int kRememberedOrders = 256;
    // The banner alone.
    static void showTopNotification(OrderAlertKind kind, const QString &body, const QString &title);
    // Where banners are shown; none (the default) leaves the alert without a banner.
    static void setAlertView(OrderAlertView *view);

    // What a test of the alert could not do, so that the settings can say why it stayed silent.
    struct PreviewOutcome {
        SoundPlay sound = SoundPlay::Taken;
        bool voiceSpoken = true; // false: no speech engine took the sentence
    };
    static QCoro::Task<PreviewOutcome> previewNotification();
    // Whether the sound plays, and if not why.
    static QCoro::Task<SoundPlay> previewNotificationSound(QString sound);
    // False when no speech engine took the sentence.
    static QCoro::Task<bool> previewThaiVoice();
    static QCoro::Task<> stopNotificationSound();

    // Given each message that arrives while the application is not in front.
    static QCoro::Task<> firebaseMessagingBackgroundHandler(Json message);

    // A push message in front: hand-off to the print queue, then the alert.
    static QCoro::Task<> handleForegroundMessage(Json message);

    // The push messages that arrive in front, for a screen of its own (the kitchen display) beside the
    // application-wide handling; deleting the subscription ends it. Null, logged once, where no messaging
    // plug-in answers (this host): nothing arrives there.
    static std::unique_ptr<engine::EventSubscription> listenToForegroundMessages(std::function<void(const Json &)> onMessage);
    // The data `type` of a push message ("NEW_ORDER", "SILENT_UPDATE", ...).
    static QString messageType(const Json &message);

private:
    static QCoro::Task<> _saveFcmTokenToServer(QString token);
    static QCoro::Task<> playAlertSoundTwice(std::optional<QString> store);
    static QCoro::Task<> _speakThaiNotification(QString body, std::optional<QString> store, QString title,
                                                QString type);
    static QCoro::Task<SoundPlay> playUploadedSound(std::optional<QString> store, int times);
    static void subscribeToMessaging();
};

} // namespace app
