#include "app/session/secure_store.h"

#include "app/core/scheduler.h"
#include "plugins/channel_names.h"

#include <QDebug>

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
    _refusedAtMs = Scheduler::current().nowMs();
    _memoryOnly = true;
    if (std::exchange(_told, true))
        return;
    qWarning().noquote() << QStringLiteral("[SecureStore] system keychain unavailable (%1): the session is kept "
                                           "in memory until the keychain answers")
                                .arg(QString::fromStdString(reason));
}

bool SecureStore::keychainRetryDue() const
{
    // A clock behind the refusal is another clock (a scheduler replaced): nothing says to wait.
    const qint64 since = Scheduler::current().nowMs() - _refusedAtMs;
    return _memoryOnly && (since < 0 || since >= kRetryAfterMs);
}

QCoro::Task<bool> SecureStore::carryMemoryOver()
{
    try {
        for (auto it = _memory.constBegin(); it != _memory.constEnd(); ++it) {
            Json arguments = Json::object();
            arguments["key"] = it.key().toStdString();
            arguments["value"] = it.value().toStdString();
            co_await _channel.invokeMethod(QStringLiteral("write"), std::move(arguments));
        }
    } catch (const engine::MissingPluginException &error) {
        fallBackToMemory(error.what());
        co_return false;
    } catch (const engine::PlatformException &error) {
        if (error.code() != "unavailable")
            throw;
        fallBackToMemory(error.code() + ": " + error.message());
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<Json>> SecureStore::invoke(QString method, Json arguments)
{
    if (_memoryOnly && !keychainRetryDue())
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
    if (_memoryOnly && !keychainRetryDue()) // an earlier call in the queue found no keychain
        co_return std::nullopt;

    const QString methodName = method;
    std::string unavailable;
    try {
        // Asked again: what this run kept in memory goes first, so the keychain holds all of it.
        const bool retrying = _memoryOnly;
        if (retrying && !co_await carryMemoryOver())
            co_return std::nullopt;
        Json reply = co_await _channel.invokeMethod(std::move(method), std::move(arguments));
        if (retrying) {
            _memoryOnly = false;
            _memory.clear();
            qInfo().noquote() << "[SecureStore] system keychain available: the values kept in memory are in it now";
            if (_onKeychainReached)
                _onKeychainReached();
        }
        co_return reply;
    } catch (const engine::MissingPluginException &error) {
        unavailable = error.what();
    } catch (const engine::PlatformException &error) {
        if (error.code() != "unavailable") {
            qWarning().noquote() << "[SecureStore]" << methodName << "failed:" << QString::fromStdString(error.code());
            throw;
        }
        unavailable = error.code() + ": " + error.message();
    }
    fallBackToMemory(unavailable);
    co_return std::nullopt;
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
    if (!reply)
        _memory.clear();
}

} // namespace app
