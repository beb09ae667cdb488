/*
 * Routes method calls by channel name to handlers that run as coroutines. Invoking a MethodChannel
 * packs method and arguments into a MethodCall; the messenger then finds the handler and awaits
 * its reply. A channel without a handler and a handler that calls throwNotImplemented give the
 * caller the same exception and wording.
 */
#include "engine/method_channel.h"

namespace engine {

// The base is initialised before the members, so its text is built while code and message are
// still intact.
PlatformException::PlatformException(std::string code, std::string message, Json details)
    : std::runtime_error("PlatformException(" + code + ", " + message + ")"),
      _code(std::move(code)), _message(std::move(message)), _details(std::move(details))
{
}

MissingPluginException::MissingPluginException(const std::string &message)
    : std::runtime_error("MissingPluginException(" + message + ")")
{
}

BinaryMessenger &BinaryMessenger::instance()
{
    static BinaryMessenger messenger;
    return messenger;
}

void BinaryMessenger::setMethodHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        _handlers[channel] = std::move(handler);
    else
        _handlers.erase(channel);
}

void BinaryMessenger::removeMethodHandler(const QString &channel)
{
    _handlers.erase(channel);
}

bool BinaryMessenger::hasMethodHandler(const QString &channel) const
{
    return _handlers.count(channel) != 0;
}

[[noreturn]] static void throwMissing(const QString &channel, const QString &method)
{
    throw MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2")
                                     .arg(method, channel)
                                     .toStdString());
}

void throwNotImplemented(const QString &channel, const QString &method)
{
    throwMissing(channel, method);
}

// Both parameters are taken by value and so live in the coroutine frame: the handler holds a
// reference to call while it is suspended.
QCoro::Task<Json> BinaryMessenger::invoke(QString channel, MethodCall call)
{
    const auto it = _handlers.find(channel);
    if (it == _handlers.end())
        throwMissing(channel, call.method);
    // The copy keeps the handler's captures alive while its coroutine runs, even if it is replaced meanwhile.
    const MethodHandler handler = it->second;
    co_return co_await handler(call);
}

MethodChannel::MethodChannel(QString name, BinaryMessenger &messenger)
    : _name(std::move(name)), _messenger(&messenger)
{
}

QCoro::Task<Json> MethodChannel::invokeMethod(QString method, Json arguments) const
{
    // Built as a local: GCC 12 destroys braced temporaries inside a co_await expression twice.
    MethodCall call{std::move(method), std::move(arguments)};
    // QCoro tasks start at once, so _name and _messenger are read before the first suspension and
    // this object is not needed afterwards.
    Json reply = co_await _messenger->invoke(_name, std::move(call));
    co_return reply;
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const
{
    _messenger->setMethodHandler(_name, std::move(handler));
}

} // namespace engine
