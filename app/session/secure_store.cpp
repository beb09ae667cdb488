#include "app/session/secure_store.h"

#include "plugins/channel_names.h"

#include <QDebug>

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
