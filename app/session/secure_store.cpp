#include "app/session/secure_store.h"

#include "plugins/channel_names.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

namespace app {

SecureStore &SecureStore::instance()
{
    static SecureStore store(QString::fromLatin1(plugins::channels::kSecureStorage));
    return store;
}

SecureStore::SecureStore(QString channelName) : _channel(std::move(channelName)) {}

bool SecureStore::Turn::await_ready() const noexcept
{
    if (store->_busy)
        return false;
    store->_busy = true;
    return true;
}

void SecureStore::passTurn()
{
    if (_waiting.empty()) {
        _busy = false;
        return;
    }
    const std::coroutine_handle<> next = _waiting.front();
    _waiting.pop_front();
    // Resumed from the event loop, not from inside the finishing call's frame.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

void SecureStore::fallBackToMemory(const std::string &reason)
{
    if (_memoryOnly)
        return;
    _memoryOnly = true;
    qWarning().noquote() << QStringLiteral("[SecureStore] system keychain unavailable (%1): the session is kept "
                                           "in memory for this run only")
                                .arg(QString::fromStdString(reason));
}

QCoro::Task<std::optional<Json>> SecureStore::invoke(QString method, Json arguments)
{
    if (_memoryOnly)
        co_return std::nullopt;
    Turn turn{this}; // a local: GCC 12 mishandles braced temporaries inside co_await
    co_await turn;
    struct TurnGuard {
        SecureStore *store;
        ~TurnGuard() { store->passTurn(); }
    } guard{this};
    if (_memoryOnly) // an earlier call in the queue found no keychain
        co_return std::nullopt;

    const QString methodName = method;
    std::string unavailable;
    try {
        Json reply = co_await _channel.invokeMethod(std::move(method), std::move(arguments));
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
