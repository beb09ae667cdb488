#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace engine {

struct MethodCall {
    QString method;
    Json arguments;
};

// A native side answered with an error.
class PlatformException : public std::runtime_error {
public:
    PlatformException(std::string code, std::string message, Json details = nullptr);
    const std::string &code() const { return _code; }
    const std::string &message() const { return _message; }
    const Json &details() const { return _details; }

private:
    std::string _code;
    std::string _message;
    Json _details;
};

// Nobody answers the channel, or the channel's handler does not know the method.
class MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const std::string &message);
};

// The call outlives the returned task.
using MethodHandler = std::function<QCoro::Task<Json>(const MethodCall &)>;

// The process-wide switchboard between the app and native plug-ins. Everything runs on the UI thread.
class BinaryMessenger {
public:
    static BinaryMessenger &instance();

    void setMethodHandler(const QString &channel, MethodHandler handler);
    void removeMethodHandler(const QString &channel);
    bool hasMethodHandler(const QString &channel) const;

    QCoro::Task<Json> invoke(QString channel, MethodCall call);

private:
    std::map<QString, MethodHandler> _handlers;
};

class MethodChannel {
public:
    explicit MethodChannel(QString name, BinaryMessenger &messenger = BinaryMessenger::instance());

    const QString &name() const { return _name; }

    // Throws PlatformException or MissingPluginException.
    QCoro::Task<Json> invokeMethod(QString method, Json arguments = nullptr) const;

    // Pass an empty handler to stop answering.
    void setMethodCallHandler(MethodHandler handler) const;

private:
    QString _name;
    BinaryMessenger *_messenger;
};

// Handlers throw this for a method they do not answer.
[[noreturn]] void throwNotImplemented(const QString &channel, const QString &method);

} // namespace engine
