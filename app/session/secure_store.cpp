#include "app/session/secure_store.h"

#include "app/core/channel_call.h"
#include "app/core/scheduler.h"
#include "plugins/channel_names.h"

#include <QDebug>

#include <string>
#include <utility>

namespace app {

SecureStore &SecureStore::instance()
{
    static SecureStore store(QString::fromLatin1(plugins::channels::kSecureStorage));
    return store;
}

SecureStore::SecureStore(QString channelName) : _channel(std::move(channelName)) {}

void SecureStore::passTurn()
{
    // The turn goes straight to the next caller, so nobody can slip in between.
    if (!_waiting.resumeNextLater())
        _busy = false;
}

void SecureStore::fallBackToMemory(const std::string &reason)
{
    _refusedOn = &Scheduler::current();
    _refusedAtMs = _refusedOn->nowMs();
    _memoryOnly = true;
    retryLaterWhileWipePending();
    if (std::exchange(_told, true))
        return;
    qWarning().noquote() << QStringLiteral("[SecureStore] system keychain not ready (%1): the session is kept "
                                           "in memory until the keychain answers")
                                .arg(QString::fromStdString(reason));
}

bool SecureStore::keychainRetryDue() const
{
    // Another clock (a scheduler replaced), or one behind the refusal: nothing says to wait.
    const qint64 since = Scheduler::current().nowMs() - _refusedAtMs;
    return _memoryOnly && (&Scheduler::current() != _refusedOn || since < 0 || since >= kRetryAfterMs);
}

QCoro::Task<std::optional<Json>> SecureStore::ask(QString method, Json arguments)
{
    std::string notReady;
    _noPlugin = false;
    try {
        // A locked keyring may hold the call behind its unlock prompt for as long as nobody answers it.
        std::optional<Json> reply = co_await invokeWithin(_channel, method, std::move(arguments), kCallLimitMs);
        if (reply)
            co_return reply;
        notReady = "no answer within " + std::to_string(kCallLimitMs / 1000) + " s";
    } catch (const engine::MissingPluginException &error) {
        notReady = error.what();
        _noPlugin = true;
    } catch (const engine::PlatformException &error) {
        if (error.code() != "unavailable" && error.code() != "locked") {
            qWarning().noquote() << "[SecureStore]" << method << "failed:" << QString::fromStdString(error.code());
            throw;
        }
        notReady = error.code() + ": " + error.message();
    }
    fallBackToMemory(notReady);
    co_return std::nullopt;
}

void SecureStore::retryLaterWhileWipePending()
{
    if (!_wipePending || _noPlugin) {
        _retry.reset();
        return;
    }
    _retry = Scheduler::current().schedule(kRetryAfterMs, false, [this] { catchUp(); });
}

QCoro::Task<bool> SecureStore::flushPending()
{
    // The sign-out first: the old session must not come back, and what was written since must stay.
    if (_wipePending) {
        // What the sign-out still needs of the old session is read before it goes.
        std::optional<Json> held;
        if (_onWipeReached) {
            Json arguments = Json::object();
            arguments["key"] = _wipeKey.toStdString();
            held = co_await ask(QStringLiteral("read"), std::move(arguments));
            if (!held)
                co_return false;
        }
        if (!co_await ask(QStringLiteral("deleteAll"), Json()))
            co_return false;
        _wipePending = false;
        _retry.reset();
        if (held && held->is_string() && !held->get<std::string>().empty())
            _onWipeReached(QString::fromStdString(held->get<std::string>()));
    }
    const QHash<QString, QString> kept = _memory;
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        Json arguments = Json::object();
        arguments["key"] = it.key().toStdString();
        arguments["value"] = it.value().toStdString();
        if (!co_await ask(QStringLiteral("write"), std::move(arguments)))
            co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<Json>> SecureStore::invoke(QString method, Json arguments)
{
    // No method: a catch-up alone, which asks the keychain whenever it is called.
    const bool catchUpOnly = method.isEmpty();
    if (_memoryOnly && !catchUpOnly && !keychainRetryDue())
        co_return std::nullopt;
    if (_busy) {
        WaitList::Wait turn = _waiting.wait(); // a local: GCC 12 mishandles temporaries inside co_await
        co_await turn;
    } else {
        _busy = true;
    }
    struct TurnGuard {
        SecureStore *store;
        ~TurnGuard() { store->passTurn(); }
    } guard{this};
    if (_memoryOnly && !catchUpOnly && !keychainRetryDue()) // an earlier call in the queue found no keychain
        co_return std::nullopt;

    // Asked again (or a sign-out left over from an earlier run): what the keychain missed goes first.
    const bool catchingUp = _memoryOnly || _wipePending;
    if (catchingUp && !co_await flushPending())
        co_return std::nullopt;
    std::optional<Json> reply = Json();
    if (!catchUpOnly) // not inside a ?: with co_await: GCC 12 destroys its temporaries twice
        reply = co_await ask(std::move(method), std::move(arguments));
    if (reply && catchingUp) {
        _memoryOnly = false;
        _memory.clear();
        qInfo().noquote() << "[SecureStore] system keychain available: what was kept back is in it now";
        if (_onKeychainReached)
            _onKeychainReached();
    }
    co_return reply;
}

QCoro::Task<> SecureStore::catchUp()
{
    if (_memoryOnly || _wipePending)
        co_await invoke(QString(), Json());
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key)
{
    Json arguments = Json::object();
    arguments["key"] = key.toStdString();
    QString method = QStringLiteral("read");
    const std::optional<Json> reply = co_await invoke(std::move(method), std::move(arguments));
    if (!reply) {
        const auto it = _memory.constFind(key);
        co_return it == _memory.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    if (!reply->is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(reply->get<std::string>());
}

QCoro::Task<> SecureStore::write(QString key, QString value)
{
    Json arguments = Json::object();
    arguments["key"] = key.toStdString();
    arguments["value"] = value.toStdString();
    QString method = QStringLiteral("write");
    const std::optional<Json> reply = co_await invoke(std::move(method), std::move(arguments));
    if (!reply)
        _memory.insert(key, value);
}

QCoro::Task<> SecureStore::deleteAll()
{
    QString method = QStringLiteral("deleteAll");
    const std::optional<Json> reply = co_await invoke(std::move(method), Json());
    if (!reply) {
        _memory.clear();
        _wipePending = true;
        retryLaterWhileWipePending();
    }
}

} // namespace app
