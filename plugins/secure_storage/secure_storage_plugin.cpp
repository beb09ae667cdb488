#include "plugins/secure_storage/secure_storage_plugin.h"

#include "engine/json_decode.h"

#include "plugins/channel_names.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QCoreApplication>
#include <qt6keychain/keychain.h>

#include <set>
#include <utility>

// Secrets go to the operating system's keychain only. When there is none, every call fails with
// "unavailable", and while it is locked with "locked": nothing is ever kept in a plain file instead.
namespace {

const QString kService = QStringLiteral("POS Plattera");
const QString kIndexKey = QStringLiteral("__plattera_keys__");
constexpr int kLockQueryLimitMs = 2000;

// The unlock prompt is shown once a run: a cashier who dismissed it is not asked again at every retry.
bool unlockOffered = false;
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
// A call the app gave up on may still run: a second one must not meet it.
int callsRunning = 0;

[[noreturn]] void failLocked(const char *why)
{
    throw engine::PlatformException("locked", why);
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    // A prompt dismissed or a collection left locked: the keychain is there, not ready yet.
    if (job.error() == QKeychain::AccessDeniedByUser || job.error() == QKeychain::AccessDenied)
        throw engine::PlatformException("locked", job.errorString().toStdString());
    // Without a session bus the Secret Service backend fails with OtherError: that is "no keychain" too.
    const bool noBackend = job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented ||
                           job.error() == QKeychain::OtherError;
    throw engine::PlatformException(noBackend ? "unavailable" : "keychain_error", job.errorString().toStdString());
}

// Whether the Secret Service's default collection (where the keychain library writes) is locked; nothing
// when nobody answers for it (another backend, no session bus, its daemon not started).
QCoro::Task<std::optional<bool>> defaultCollectionLocked()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    get.setAutoStartService(false);
    QDBusPendingCallWatcher watcher(bus.asyncCall(get, kLockQueryLimitMs));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QDBusVariant> reply = watcher;
    if (reply.isError() || reply.value().variant().typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return reply.value().variant().toBool();
}

// Asks the Secret Service to unlock the default collection with a prompt of its own, and does not wait for
// the answer. The keychain library is never called while the collection is locked: a job of it left
// behind its own prompt holds every later job of the run, also once the keyring is unlocked elsewhere.
void offerUnlock()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || std::exchange(unlockOffered, true))
        return;
    QDBusMessage unlock = QDBusMessage::createMethodCall(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("Unlock"));
    unlock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kDefaultCollection)});
    auto *asked = new QDBusPendingCallWatcher(bus.asyncCall(unlock, kLockQueryLimitMs), qApp);
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, asked, [bus](QDBusPendingCallWatcher *call) mutable {
        call->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>, QDBusObjectPath> reply = *call;
        if (reply.isError() || reply.argumentAt<1>().path() == QLatin1String("/"))
            return;
        QDBusMessage prompt = QDBusMessage::createMethodCall(kSecrets, reply.argumentAt<1>().path(),
                                                             QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                             QStringLiteral("Prompt"));
        prompt << QString();
        bus.asyncCall(prompt);
    });
}

QCoro::Task<std::optional<QString>> readKey(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound) {
        // A locked keyring (its prompt dismissed) says "not found" of what it holds: that is no answer.
        if (co_await defaultCollectionLocked() == std::optional<bool>(true))
            failLocked("the login keyring is locked");
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> writeKey(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<> deleteKey(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

// The keychain cannot list its entries, so the names of ours are kept in one entry of their own.
QCoro::Task<std::set<std::string>> readIndex()
{
    const auto text = co_await readKey(kIndexKey);
    std::set<std::string> keys;
    if (!text)
        co_return keys;
    const Json list = jsondecode::decodeOrDiscarded(text->toStdString());
    if (list.is_array())
        for (const Json &k : list)
            if (k.is_string())
                keys.insert(k.get<std::string>());
    co_return keys;
}

QCoro::Task<> writeIndex(std::set<std::string> keys)
{
    co_await writeKey(kIndexKey, QString::fromStdString(Json(keys).dump()));
}

QCoro::Task<Json> handle(QString channel, engine::MethodCall call)
{
    const Json &args = call.arguments.is_object() ? call.arguments : Json::object();
    const QString key = QString::fromStdString(args.value("key", std::string()));
    const QString method = call.method;
    if ((method == "read" || method == "write" || method == "delete" || method == "containsKey") &&
        (key.isEmpty() || key == kIndexKey))
        throw engine::PlatformException("bad_arguments", "a key is required");
    if (callsRunning > 0)
        failLocked("an earlier call still waits on the keychain");
    struct Running {
        Running() { ++callsRunning; }
        ~Running() { --callsRunning; }
    } running;
    if (co_await defaultCollectionLocked() == std::optional<bool>(true)) {
        offerUnlock();
        failLocked("the login keyring is locked");
    }

    if (method == QLatin1String("read")) {
        const auto value = co_await readKey(key);
        co_return value ? Json(value->toStdString()) : Json(nullptr);
    }
    if (method == QLatin1String("containsKey"))
        co_return (co_await readKey(key)).has_value();
    if (method == QLatin1String("write")) {
        const Json value = args.value("value", Json());
        if (!value.is_string()) {
            co_await deleteKey(key);
            co_return Json();
        }
        co_await writeKey(key, QString::fromStdString(value.get<std::string>()));
        auto keys = co_await readIndex();
        if (keys.insert(key.toStdString()).second)
            co_await writeIndex(keys);
        co_return Json();
    }
    if (method == QLatin1String("delete")) {
        co_await deleteKey(key);
        auto keys = co_await readIndex();
        if (keys.erase(key.toStdString()))
            co_await writeIndex(keys);
        co_return Json();
    }
    if (method == QLatin1String("readAll")) {
        Json all = Json::object();
        for (const std::string &k : co_await readIndex())
            if (const auto value = co_await readKey(QString::fromStdString(k)))
                all[k] = value->toStdString();
        co_return all;
    }
    if (method == QLatin1String("deleteAll")) {
        for (const std::string &k : co_await readIndex())
            co_await deleteKey(QString::fromStdString(k));
        co_await deleteKey(kIndexKey);
        co_return Json();
    }
    engine::throwNotImplemented(channel, method);
}

} // namespace

void SecureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kSecureStorage);
    registrar->messenger().setMethodHandler(channel, [channel](const engine::MethodCall &call) -> QCoro::Task<Json> {
        co_return co_await handle(channel, std::move(call));
    });
}
