#pragma once

#include "engine/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace engine {

// What a plug-in pushes events into while somebody listens.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(const Json &event) = 0;
    virtual void error(const std::string &code, const std::string &message) = 0;
    // False once the listener has gone; plug-ins drop such sinks.
    virtual bool isActive() const = 0;
};

struct StreamHandler {
    std::function<void(const Json &arguments, std::shared_ptr<EventSink> sink)> onListen;
    std::function<void(const Json &arguments)> onCancel;
};

// The app's end of a stream; deleting it cancels the subscription.
class EventSubscription : public QObject {
    Q_OBJECT
public:
    ~EventSubscription() override;

signals:
    void event(const Json &event);
    void error(const QString &code, const QString &message);

private:
    friend class EventChannel;
    EventSubscription() = default;
    std::function<void()> _cancel;
};

class EventChannel {
public:
    explicit EventChannel(QString name);

    const QString &name() const { return _name; }

    void setStreamHandler(StreamHandler handler) const;
    bool hasStreamHandler() const;
    // A copy of the handler that answers now; empty when none does.
    StreamHandler streamHandler() const;

    // Throws MissingPluginException when no plug-in answers the channel.
    std::unique_ptr<EventSubscription> receiveBroadcastStream(const Json &arguments = nullptr) const;

private:
    QString _name;
};

} // namespace engine
