/*
 * Connects listeners to stream handlers through one process-wide map keyed by channel name, so
 * separate EventChannel objects with the same name reach the same handler. Listening looks the
 * handler up, builds a subscription and hands the handler a sink that emits the subscription's
 * signals. Deleting the subscription looks the name up again and passes onCancel the arguments
 * used to listen.
 */
#include "engine/event_channel.h"

#include "engine/method_channel.h"

namespace engine {

namespace {

std::map<QString, StreamHandler> &streamHandlers()
{
    static std::map<QString, StreamHandler> handlers;
    return handlers;
}

class SubscriptionSink final : public EventSink {
public:
    explicit SubscriptionSink(EventSubscription *target) : _target(target) {}
    void success(const Json &event) override
    {
        // The pointer clears itself once the subscription is deleted, so a late event from a
        // handler that kept the sink is dropped.
        if (_target)
            emit _target->event(event);
    }
    void error(const std::string &code, const std::string &message) override
    {
        if (_target)
            emit _target->error(QString::fromStdString(code), QString::fromStdString(message));
    }
    bool isActive() const override { return !_target.isNull(); }

private:
    QPointer<EventSubscription> _target;
};

} // namespace

EventSubscription::~EventSubscription()
{
    if (_cancel)
        _cancel();
}

EventChannel::EventChannel(QString name) : _name(std::move(name)) {}

void EventChannel::setStreamHandler(StreamHandler handler) const
{
    // A handler without onListen removes the entry, even if it has an onCancel.
    if (handler.onListen)
        streamHandlers()[_name] = std::move(handler);
    else
        streamHandlers().erase(_name);
}

bool EventChannel::hasStreamHandler() const
{
    return streamHandlers().count(_name) != 0;
}

StreamHandler EventChannel::streamHandler() const
{
    const auto it = streamHandlers().find(_name);
    return it == streamHandlers().end() ? StreamHandler{} : it->second;
}

std::unique_ptr<EventSubscription> EventChannel::receiveBroadcastStream(const Json &arguments) const
{
    const auto it = streamHandlers().find(_name);
    if (it == streamHandlers().end())
        throw MissingPluginException(QStringLiteral("No implementation found for listen on channel %1")
                                         .arg(_name)
                                         .toStdString());
    std::unique_ptr<EventSubscription> subscription(new EventSubscription);
    const QString name = _name;
    subscription->_cancel = [name, arguments] {
        const auto found = streamHandlers().find(name);
        if (found != streamHandlers().end() && found->second.onCancel)
            found->second.onCancel(arguments);
    };
    // The copy keeps the handler's captures alive while it runs, even if it replaces itself meanwhile (a
    // stand-in that loads the real plug-in does).
    const StreamHandler handler = it->second;
    // With _cancel already set, a throw from onListen destroys the subscription and so still runs
    // onCancel.
    handler.onListen(arguments, std::make_shared<SubscriptionSink>(subscription.get()));
    return subscription;
}

} // namespace engine
