/*
 * Connects this terminal to push messaging and announces orders by banner, sound and voice.
 * initialize() starts Firebase, prepares the voice, registers the device's token and subscribes to
 * the message streams. A foreground message goes to the registered handler first and then to
 * showLocalOrderAlert, which drops a new order it has already announced, shows the banner and then
 * plays the sound and speaks as the settings allow. The static methods share one State with the
 * subscriptions, the view, the banner timer, the counters and the remembered order ids.
 */
#include "app/data/app_notification_service.h"

#include "app/session/api_service.h"
#include "app/data/alert_audio_player.h"
#include "app/session/deployment_settings.h"
#include "app/session/http_request.h"
#include "app/core/json_lookup.h"
#include "app/data/notification_settings.h"
#include "app/core/scheduler.h"
#include "app/session/storage_service.h"
#include "app/data/thai_voice.h"
#include "app/core/json_text.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <utility>

namespace app {

namespace {

// The stream names further down are built from this constant. Globals of one source file are
// initialised from top to bottom, so it has to stay above them.
const QString kMessagingChannel = QString::fromLatin1(plugins::channels::kFirebaseMessaging);
const QString kDefaultAppName = QStringLiteral("[DEFAULT]");


// What the static methods share. The subscriptions are owned here, and resetting one ends its
// callback. The view is a bare pointer that is not owned, so it must be replaced or cleared
// through setAlertView before it is destroyed.
struct State {
    AppNotificationService::RemoteMessageHandler remoteMessageHandler;
    std::unique_ptr<engine::EventSubscription> tokenRefresh;
    std::unique_ptr<engine::EventSubscription> foreground;
    std::unique_ptr<engine::EventSubscription> openedApp;
    std::unique_ptr<engine::EventSubscription> background;
    OrderAlertView *view = nullptr;
    std::unique_ptr<ScheduledCall> bannerTimer;
    AppNotificationService::AlertCounts counts;
    // The ids of the newest announced orders, oldest first.
    QStringList announced;
};

State &state()
{
    // Built on the first call, so it does not depend on the initialisation order of globals in
    // other source files.
    static State s;
    return s;
}

const engine::MethodChannel &messaging()
{
    static const engine::MethodChannel channel(kMessagingChannel);
    return channel;
}

const engine::MethodChannel &firebaseCore()
{
    static const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kFirebaseCore));
    return channel;
}

// A push message as the log may show it: its type and order id, never its data (order data carries
// table passcodes and order tokens).
QString summary(const Json &message)
{
    const Json &data = jsonMember(message, "data");
    // order_id is tried before orderId; with neither, the log shows "order=-".
    QString id = jsonText(jsonMember(data, "order_id"));
    if (id.isEmpty())
        id = jsonText(jsonMember(data, "orderId"));
    return QStringLiteral("type=%1 order=%2").arg(jsonText(jsonMember(data, "type")), id.isEmpty() ? QStringLiteral("-") : id);
}

// The parameters are values because a coroutine keeps its own copies of them while it is
// suspended; a reference could outlive what it refers to.
QCoro::Task<Json> invokeMessaging(QString method, Json arguments = nullptr)
{
    co_return co_await messaging().invokeMethod(std::move(method), std::move(arguments));
}

// No plug-in on this host answers the messaging channel: that is "not supported", not a failure.
QCoro::Task<bool> messagingSupported()
{
    try {
        QString method = QStringLiteral("Messaging#isSupported");
        const Json supported = co_await invokeMessaging(std::move(method));
        // A reply that is not a boolean counts as unsupported. Exceptions other than the missing
        // plug-in go on to the caller.
        co_return supported.is_boolean() && supported.get<bool>();
    } catch (const engine::MissingPluginException &) {
        co_return false;
    }
}

// The status may come inside an object or as the bare reply, and as a number or a name. 1, 2,
// "authorized" and "provisional" in any letter case count as granted; a reply such as 0 or
// "denied" does not.
bool permissionGranted(const Json &reply)
{
    const Json &status = reply.is_object() ? jsonMember(reply, "authorizationStatus") : reply;
    if (status.is_number_integer())
        return status.get<int>() == 1 || status.get<int>() == 2;
    const QString name = jsonText(status).toLower();
    return name == QLatin1String("authorized") || name == QLatin1String("provisional");
}

// Takes the token from an object's "token" member or from the bare reply. Trimming makes a blank
// token empty, which the callers treat as no token.
QString tokenOf(const Json &reply)
{
    return jsonText(reply.is_object() ? jsonMember(reply, "token") : reply).trimmed();
}

// Runs a task nobody waits for and writes its failure to the log.
QCoro::Task<> logFailure(QCoro::Task<> task, QString prefix)
{
    // With nobody awaiting the task, an exception that left this coroutine would go unnoticed.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qDebug().noquote() << prefix << error.what();
    }
}

void removeBanner()
{
    State &s = state();
    // The timer goes together with the banner, so a banner replaced early leaves no timer behind
    // that would take down its successor.
    s.bannerTimer.reset();
    if (s.view)
        s.view->removeBanner();
}

// The store's uploaded sound, written where only this user can replace it.
QString uploadedSoundFile(const QString &base64)
{
    // With this option a character outside the base64 alphabet ends the decoding instead of being
    // skipped. An empty result is thrown as an error, so no empty sound file gets written.
    const QByteArray bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).decoded;
    if (bytes.isEmpty())
        throw std::runtime_error("the uploaded sound is not base64");
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    if (!folder.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create " + folder.path().toStdString());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the earlier sound in place. The file name is the same for every store, so each
    // call overwrites the sound written before it.
    QSaveFile file(folder.filePath(QStringLiteral("plattera_custom.mp3")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    return file.fileName();
}

// Tells a bundled sound from a file chosen on the terminal: "bell.mp3" is an asset name,
// "C:\sounds\bell.mp3" is a path.
bool isAssetName(const QString &sound)
{
    return !sound.contains(QLatin1Char('/')) && !sound.contains(QLatin1Char('\\'));
}

// The subscription is both the sender and the context of the connection, so destroying it also
// ends the callback. The caller has to keep the returned pointer for as long as it wants events.
std::unique_ptr<engine::EventSubscription> subscribe(const QString &stream,
                                                     std::function<void(const Json &)> onEvent)
{
    auto subscription = engine::EventChannel(stream).receiveBroadcastStream();
    QObject::connect(subscription.get(), &engine::EventSubscription::event, subscription.get(),
                     [onEvent = std::move(onEvent)](const Json &event) { onEvent(event); });
    return subscription;
}

} // namespace

const QString AppNotificationService::tokenRefreshStream = kMessagingChannel + QStringLiteral("/token_refresh");
const QString AppNotificationService::messageStream = kMessagingChannel + QStringLiteral("/messages");
const QString AppNotificationService::openedAppStream = kMessagingChannel + QStringLiteral("/opened_app");
const QString AppNotificationService::backgroundMessageStream = kMessagingChannel + QStringLiteral("/background_messages");

// Replaces the earlier handler. An empty one switches the hand-off off, since both places that
// call it check it first.
void AppNotificationService::setRemoteMessageHandler(RemoteMessageHandler handler)
{
    state().remoteMessageHandler = std::move(handler);
}

void AppNotificationService::setAlertView(OrderAlertView *view)
{
    // A timer started for the old view would otherwise fire later and remove a banner from the new
    // one.
    state().bannerTimer.reset();
    state().view = view;
}

// True once the default Firebase app exists, whether it was found or created here. False when
// Firebase is not configured or no plug-in answers the first call; other failures are thrown.
QCoro::Task<bool> AppNotificationService::_ensureFirebaseInitialized()
{
    if (!DeploymentSettings::firebaseConfigured())
        co_return false;
    Json apps;
    try {
        QString method = QStringLiteral("Firebase#initializeCore");
        apps = co_await firebaseCore().invokeMethod(std::move(method));
    } catch (const engine::MissingPluginException &) {
        co_return false;
    }
    // The app is created only when the core does not list it yet, which lets initialize(),
    // enableForCurrentDevice() and the background handler each call this again.
    if (apps.is_array())
        for (const Json &existing : apps)
            if (jsonText(jsonMember(existing, "name")) == kDefaultAppName)
                co_return true;
    Json arguments{{"appName", kDefaultAppName.toStdString()}, {"options", DeploymentSettings::firebaseOptions()}};
    QString method = QStringLiteral("Firebase#initializeApp");
    co_await firebaseCore().invokeMethod(std::move(method), std::move(arguments));
    co_return true;
}

QCoro::Task<> AppNotificationService::initialize()
{
    if (!co_await _ensureFirebaseInitialized() || !co_await messagingSupported()) {
        qDebug().noquote() << "[FCM] Messaging is not supported on this device";
        co_return;
    }
    State &s = state();
    // Dropping the old subscription first keeps a repeated initialize() from having two listeners
    // for one message, even briefly. The other streams below follow the same pattern.
    s.background.reset();
    s.background = subscribe(backgroundMessageStream, [](const Json &message) {
        logFailure(firebaseMessagingBackgroundHandler(message), QStringLiteral("[FCM Background] failed:"));
    });

    // The voice is optional: a terminal without a speech engine still takes push messages.
    try {
        co_await ThaiVoice::setUp();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[TTS] speak failed:" << error.what();
    }

    // The result is not used: the streams below are subscribed even when permission or a token is
    // missing.
    co_await enableForCurrentDevice();

    // Firebase can replace a device's token while the application runs, and messages sent to the
    // old one stop arriving, so each new token goes to the server too.
    s.tokenRefresh.reset();
    s.tokenRefresh = subscribe(tokenRefreshStream, [](const Json &event) {
        const QString token = tokenOf(event);
        if (!token.isEmpty())
            _saveFcmTokenToServer(token);
    });
    s.foreground.reset();
    // A stream callback cannot await, so the handling runs as a task of its own and its failure is
    // logged.
    s.foreground = subscribe(messageStream, [](const Json &message) {
        logFailure(handleForegroundMessage(message), QStringLiteral("[FCM] Foreground message failed:"));
    });

    // The message that launched the application is only logged, as are those that bring it back
    // from the background; neither raises an alert.
    QString initialMethod = QStringLiteral("Messaging#getInitialMessage");
    const Json initial = co_await invokeMessaging(std::move(initialMethod));
    if (initial.is_object())
        qDebug().noquote() << "[FCM Opened From Terminated]" << summary(initial);

    s.openedApp.reset();
    s.openedApp = subscribe(openedAppStream, [](const Json &message) {
        qDebug().noquote() << "[FCM Opened From Background]" << summary(message);
    });
}

// Asks for permission, sets how messages show in the foreground, fetches the token and sends it to
// the server, in that order. It repeats the Firebase checks because it can be called without
// initialize(). True means that a token was obtained, not that the server stored it:
// _saveFcmTokenToServer only logs its failures.
QCoro::Task<bool> AppNotificationService::enableForCurrentDevice()
{
    if (!co_await _ensureFirebaseInitialized() || !co_await messagingSupported())
        co_return false;
    Json permissionArgs{{"alert", true}, {"badge", true}, {"sound", true}};
    QString permissionMethod = QStringLiteral("Messaging#requestPermission");
    const Json permission = co_await invokeMessaging(std::move(permissionMethod), std::move(permissionArgs));
    if (!permissionGranted(permission)) {
        qDebug().noquote() << "[FCM] Notification permission not granted";
        co_return false;
    }
    Json presentation{{"alert", true}, {"badge", true}, {"sound", true}};
    QString presentationMethod = QStringLiteral("Messaging#setForegroundNotificationPresentationOptions");
    co_await invokeMessaging(std::move(presentationMethod), std::move(presentation));

    QString token;
    // An exception and an empty token both use up an attempt; the first usable token ends the
    // loop.
    for (int attempt = 1; attempt <= kTokenAttempts; ++attempt) {
        try {
            QString method = QStringLiteral("Messaging#getToken");
            const Json reply = co_await invokeMessaging(std::move(method));
            token = tokenOf(reply);
            if (!token.isEmpty()) {
                qDebug().noquote() << "🔑 [FCM Token Ready]";
                break;
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("[FCM] Attempt %1 to get token failed:").arg(attempt) << error.what();
        }
        // The wait stands after the catch block because C++ does not allow co_await inside a
        // handler. It is left out after the last attempt, so three attempts would mean two waits.
        if (attempt < kTokenAttempts)
            co_await Scheduler::current().sleep(kTokenRetryMs);
    }
    if (token.isEmpty()) {
        qDebug().noquote() << "[FCM] Token is unavailable";
        co_return false;
    }
    co_await _saveFcmTokenToServer(token);
    co_return true;
}

// Ties the messaging token to the signed-in account. Failures are logged and not thrown, which
// lets the token refresh callback start it without waiting for it.
QCoro::Task<> AppNotificationService::_saveFcmTokenToServer(QString token)
{
    try {
        const std::optional<QString> access = co_await StorageService::getToken();
        // Without a session there is nothing to authorise the request with, so nothing is sent.
        if (!access || access->isEmpty())
            co_return;
        const QString host = QSysInfo::machineHostName().trimmed();
        // A machine without a host name sends device_label as null rather than as an empty string.
        const Json body{{"fcm_token", token.toStdString()},
                        {"platform", "windows"},
                        {"device_label", host.isEmpty() ? Json() : Json(host.toStdString())}};
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(ApiService::baseUrl() + QStringLiteral("/update-fcm"));
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + access->toUtf8()}};
        request.body = QByteArray::fromStdString(body.dump());
        // Start-up awaits this on its way to the sync and print services; a back end that never answers
        // must not hold them back.
        request.timeout = std::chrono::milliseconds(kTokenSaveTimeoutMs);
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        if (response.statusCode == 200)
            qDebug().noquote() << "[FCM] Token saved";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[FCM] Token save failed:" << error.what();
    }
}

// Hands a background message to the registered handler only; it shows no banner and plays no
// sound.
QCoro::Task<> AppNotificationService::firebaseMessagingBackgroundHandler(Json message)
{
    co_await _ensureFirebaseInitialized();
    qDebug().noquote() << "[FCM Background]" << summary(message);
    // The handler is copied, so replacing it through setRemoteMessageHandler during the await does
    // not destroy the function that is running.
    const RemoteMessageHandler handler = state().remoteMessageHandler;
    if (handler)
        co_await handler(message);
}

// The caller owns the subscription and stops listening by destroying it. nullptr means that this
// device has no messaging plug-in, so callers have to allow for it.
std::unique_ptr<engine::EventSubscription>
AppNotificationService::listenToForegroundMessages(std::function<void(const Json &)> onMessage)
{
    try {
        return subscribe(messageStream, std::move(onMessage));
    } catch (const engine::MissingPluginException &) {
        static bool said = false;
        // exchange returns the old value, so the line is logged for the first caller only and not
        // for each screen that asks.
        if (!std::exchange(said, true))
            qDebug().noquote() << "[FCM] No messaging on this device; screens listen to the realtime channel only";
        return nullptr;
    }
}

QString AppNotificationService::messageType(const Json &message)
{
    return jsonText(jsonMember(jsonMember(message, "data"), "type"));
}

QCoro::Task<> AppNotificationService::handleForegroundMessage(Json message)
{
    // The alert must sound even when the print queue could not take the order.
    try {
        const RemoteMessageHandler handler = state().remoteMessageHandler;
        if (handler)
            co_await handler(message);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[FCM] Print hand-off failed:" << error.what();
    }
    const Json &data = jsonMember(message, "data");
    const Json &notification = jsonMember(message, "notification");
    const QString type = jsonText(jsonMember(data, "type"));
    // The notification part wins over the data part, and the fixed name stands in when neither has
    // a title.
    QString title = QStringLiteral("Plattera");
    if (!jsonMember(notification, "title").is_null())
        title = jsonText(jsonMember(notification, "title"));
    else if (!jsonMember(data, "title").is_null())
        title = jsonText(jsonMember(data, "title"));
    // Same order as for the title, but the fallback depends on the type: data of just {"type":
    // "NEW_ORDER"} gets the new-order text, while other types get the order-updated text.
    QString body;
    if (!jsonMember(notification, "body").is_null())
        body = jsonText(jsonMember(notification, "body"));
    else if (!jsonMember(data, "body").is_null())
        body = jsonText(jsonMember(data, "body"));
    else
        body = type == QLatin1String("NEW_ORDER") ? QStringLiteral("มีออเดอร์ใหม่เข้ามา") : QStringLiteral("มีการอัปเดตออเดอร์");
    std::optional<QString> currentStore; // the alert finds it
    std::optional<QString> orderId;
    // A missing or blank id leaves orderId unset, and the alert then skips its check for repeats.
    const QString id = jsonText(jsonFirstPresent(data, {"order_id", "orderId"})).trimmed();
    if (!id.isEmpty())
        orderId = id;
    co_await showLocalOrderAlert(body, title, type, std::move(currentStore), std::move(orderId));
}

// Shows one banner for kBannerMs. Without a view it only logs, and the banner is not counted.
void AppNotificationService::showTopNotification(OrderAlertKind kind, const QString &body, const QString &title)
{
    State &s = state();
    if (!s.view) {
        qDebug().noquote() << "❌ [FCM Global Overlay] Overlay state is null via all resolution attempts!";
        return;
    }
    qDebug().noquote() << "✅ [FCM Global Overlay] Overlay resolved successfully. Showing overlay...";
    // Removing the old banner also drops its timer, so the new banner gets its full time.
    removeBanner();
    s.view->showBanner(kind, title, body);
    ++s.counts.banners;
    s.bannerTimer = Scheduler::current().schedule(kBannerMs, false, [] { removeBanner(); });
}

AppNotificationService::AlertCounts AppNotificationService::alertCounts()
{
    return state().counts;
}

// After this an order that was announced before can be announced again.
void AppNotificationService::forgetAnnouncedOrders()
{
    state().announced.clear();
}

// Announces one order in steps: banner, sound, pause, voice. The banner comes before the first
// co_await, so it does not wait for the store lookup or the sound.
QCoro::Task<> AppNotificationService::showLocalOrderAlert(QString body, QString title, QString type,
                                                          std::optional<QString> brandId,
                                                          std::optional<QString> orderId)
{
    // Only new orders are checked for repeats, so the payment of an order already announced still
    // alerts. The id is stored before the first co_await; the same order arriving again while this
    // alert is still playing is therefore dropped.
    if (type == QLatin1String("NEW_ORDER") && orderId && !orderId->trimmed().isEmpty()) {
        const QString key = orderId->trimmed();
        QStringList &announced = state().announced;
        if (announced.contains(key)) {
            qDebug().noquote() << "🔕 [Order Alert] order" << orderId->trimmed() << "was announced already";
            co_return;
        }
        announced.append(key);
        // The oldest id goes first. With room for three, adding D to A, B, C leaves B, C, D, and A
        // would be announced again.
        if (announced.size() > kRememberedOrders)
            announced.removeFirst();
    }
    // The two known types show fixed titles on the banner; the title passed in still reaches the
    // voice.
    if (type == QLatin1String("NEW_ORDER"))
        showTopNotification(OrderAlertKind::NewOrder, body, QStringLiteral("🔔 ออเดอร์ใหม่เข้ามาแล้ว!"));
    else if (type == QLatin1String("ORDER_PAID"))
        showTopNotification(OrderAlertKind::OrderPaid, body, QStringLiteral("💰 ลูกค้าชำระเงินแล้ว!"));
    else
        showTopNotification(OrderAlertKind::Other, body, title);

    // A given brandId wins over the current store. If the lookup fails, store stays empty and the
    // alert goes on without one.
    std::optional<QString> store;
    if (brandId && !brandId->trimmed().isEmpty()) {
        store = brandId->trimmed();
    } else {
        try {
            store = co_await NotificationSettings::currentStore();
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Notification Sound] play 2 times failed:" << error.what();
        }
    }
    // This asks even when there is no store, whereas playAlertSoundTwice checks the switch only
    // for a known store.
    if (NotificationSettings::soundEnabled(store))
        co_await playAlertSoundTwice(store);
    co_await Scheduler::current().sleep(kVoiceDelayMs);
    co_await _speakThaiNotification(body, store, title, type);
}

// Writes the store's uploaded sound to a file once and plays it the given number of times, with a
// pause between plays but none after the last. The result is that of the first play; later ones do
// not change it. A sound that cannot be decoded or written throws, and both callers catch that.
QCoro::Task<SoundPlay> AppNotificationService::playUploadedSound(std::optional<QString> store, int times)
{
    const QString base64 = NotificationSettings::uploadedSoundBase64(store);
    if (!store || base64.isEmpty())
        co_return SoundPlay::NoSuchSound;
    const QString file = uploadedSoundFile(base64);
    SoundPlay first = SoundPlay::Taken;
    for (int i = 0; i < times; ++i) {
        if (i > 0)
            co_await Scheduler::current().sleep(kRepeatSoundMs);
        const SoundPlay played = co_await AlertAudioPlayer::playFile(file);
        if (i == 0)
            first = played;
    }
    co_return first;
}

QCoro::Task<> AppNotificationService::playAlertSoundTwice(std::optional<QString> store)
{
    try {
        if (store && !NotificationSettings::soundEnabled(store))
            co_return;
        // Counted before playing, so the counter includes sounds that then fail.
        ++state().counts.sounds;
        const QString sound = NotificationSettings::sound(store);
        // The marker for an uploaded sound has to be tested first, since otherwise it would be
        // taken for an asset name or a path.
        if (sound == NotificationSettings::webLoadedSound) {
            co_await playUploadedSound(store, 2);
        } else if (isAssetName(sound)) {
            co_await AlertAudioPlayer::playAsset(sound);
            // The first play's result is not looked at, so the second follows even after a
            // failure.
            co_await Scheduler::current().sleep(kRepeatSoundMs);
            co_await AlertAudioPlayer::playAsset(sound);
        } else {
            co_await AlertAudioPlayer::playFile(sound);
            co_await Scheduler::current().sleep(kRepeatSoundMs);
            co_await AlertAudioPlayer::playFile(sound);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Notification Sound] play 2 times failed:" << error.what();
    }
}

QCoro::Task<> AppNotificationService::_speakThaiNotification(QString body, std::optional<QString> store,
                                                             QString title, QString type)
{
    try {
        // The switch is checked only for a known store; without one the sentence is spoken.
        if (store && !NotificationSettings::voiceEnabled(store))
            co_return;
        ++state().counts.voices;
        // Set up again here because initialize() may have returned before it reached the voice, or
        // its attempt may have failed.
        co_await ThaiVoice::setUp();
        // Cuts off an announcement still being spoken, so the newest one is heard.
        co_await ThaiVoice::stop();
        QString sentence = ThaiVoice::sentence(body, title, type);
        co_await ThaiVoice::speak(std::move(sentence));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[TTS] speak failed:" << error.what();
    }
}

namespace {

// Speaks a preview sentence; false when the speech plug-in refuses (no engine on this terminal).
QCoro::Task<bool> speakPreview(QString sentence)
{
    try {
        // The same steps as a real announcement, but without the voice switch and the counter, so
        // a preview speaks even where the voice is turned off.
        co_await ThaiVoice::setUp();
        co_await ThaiVoice::stop();
        co_await ThaiVoice::speak(std::move(sentence));
        co_return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[TTS] preview failed:" << error.what();
    }
    co_return false;
}

} // namespace

// Goes through banner, sound and voice with fixed texts and reports how the sound and the voice
// went. The sound switch is not consulted, so the chosen sound plays even when alerts are muted.
// The banner goes through showTopNotification and is therefore counted like a real one.
QCoro::Task<AppNotificationService::PreviewOutcome> AppNotificationService::previewNotification()
{
    const QString title = QStringLiteral("ทดสอบการแจ้งเตือน");
    showTopNotification(OrderAlertKind::Other, QStringLiteral("ระบบแจ้งเตือนของ POS Plattera พร้อมใช้งานแล้ว"),
                        title);
    // If the lookup fails, the sound setting is read without a store and the preview continues.
    std::optional<QString> store;
    try {
        store = co_await NotificationSettings::currentStore();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Notification Sound] preview failed:" << error.what();
    }
    PreviewOutcome outcome;
    QString sound = NotificationSettings::sound(store);
    outcome.sound = co_await previewNotificationSound(std::move(sound));
    co_await Scheduler::current().sleep(kPreviewVoiceDelayMs);
    QString sentence = QStringLiteral("ทดสอบการแจ้งเตือน ระบบ เคลวาโร พร้อมใช้งาน มีออเดอร์ใหม่เข้ามา");
    outcome.voiceSpoken = co_await speakPreview(std::move(sentence));
    co_return outcome;
}

// Plays the given sound once, using the same three-way choice as the alert. The sound is a
// parameter, so it need not be the one stored in the settings.
QCoro::Task<SoundPlay> AppNotificationService::previewNotificationSound(QString sound)
{
    try {
        if (sound == NotificationSettings::webLoadedSound) {
            // The marker names no file of its own, so the upload has to be looked up through the
            // current store.
            std::optional<QString> store = co_await NotificationSettings::currentStore();
            co_return co_await playUploadedSound(std::move(store), 1);
        }
        if (isAssetName(sound))
            co_return co_await AlertAudioPlayer::playAsset(sound);
        co_return co_await AlertAudioPlayer::playFile(sound);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Notification Sound] preview failed:" << error.what();
    }
    // Reached only after an exception, such as an upload that cannot be decoded.
    co_return SoundPlay::NotPlayable;
}

// Speaks a fixed sentence without asking the voice switch; false means that the speech failed.
QCoro::Task<bool> AppNotificationService::previewThaiVoice()
{
    QString sentence = QStringLiteral("ทดสอบเสียงแจ้งเตือน มีออเดอร์ใหม่เข้ามา");
    co_return co_await speakPreview(std::move(sentence));
}

QCoro::Task<> AppNotificationService::stopNotificationSound()
{
    co_await AlertAudioPlayer::stop();
}

} // namespace app
