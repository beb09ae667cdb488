/*
 * Checks login links and brings them from the deep-link channel to the login page. `start` makes
 * its listener the current one, installs the handler for later links and asks for the first; both
 * ways end in `linkReceived` with raw text, which still has to go through `parseLoginLink`. The
 * process-wide `g_current` decides whose handler is installed.
 */
#include "app/shell/login/login_links.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace app {

std::optional<LoginLink> parseLoginLink(const QString &text)
{
    static const QStringList schemes{QStringLiteral("posplattera"), QStringLiteral("com.pos.plattera"),
                                     QStringLiteral("com.kelvaro.app"), QStringLiteral("com.kelvaro.mobile")};
    static const QStringList hosts{QStringLiteral("auth-callback"), QStringLiteral("login-callback"),
                                   QStringLiteral("callback")};
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Strict mode refuses malformed text, where the default mode would try to repair it.
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid())
        return std::nullopt;
    if (!schemes.contains(uri.scheme().toLower()) || !hosts.contains(uri.host().toLower()))
        return std::nullopt;

    const QUrlQuery query(uri);
    LoginLink link;
    // A missing `type` reads as empty and leaves the link as Other, with no token.
    const QString type = query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    if (type == QLatin1String("recovery")) {
        link.type = LoginLink::Type::Recovery;
        const QString key =
            query.hasQueryItem(QStringLiteral("ticket")) ? QStringLiteral("ticket") : QStringLiteral("access_token");
        link.token = query.queryItemValue(key, QUrl::FullyDecoded);
    } else if (type == QLatin1String("verified")) {
        link.type = LoginLink::Type::Verified;
    }
    return link;
}

namespace {

// The channel is process-wide; only the newest login page listens on it.
QPointer<DeepLinkListener> g_current;

// An argument that is not a string is sent on as empty text, which `parseLoginLink` turns down.
// Every call is answered with null.
QCoro::Task<Json> answer(QPointer<DeepLinkListener> listener, engine::MethodCall call)
{
    if (listener && call.method == QLatin1String("onLink"))
        emit listener->linkReceived(
            call.arguments.is_string() ? QString::fromStdString(call.arguments.get<std::string>()) : QString());
    co_return Json();
}

// The listener may be destroyed during the wait, so the QPointer is tested again before the
// signal.
QCoro::Task<> askInitialLink(QPointer<DeepLinkListener> listener)
{
    try {
        const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kDeepLinks));
        const Json link = co_await channel.invokeMethod(QStringLiteral("getInitialLink"));
        if (listener && link.is_string())
            emit listener->linkReceived(QString::fromStdString(link.get<std::string>()));
    } catch (const std::exception &error) {
        qDebug().noquote() << "Deep link initialization error:" << error.what();
    }
}

} // namespace

DeepLinkListener::DeepLinkListener(QObject *parent) : QObject(parent) {}

engine::BinaryMessenger &DeepLinkListener::appMessenger()
{
    static engine::BinaryMessenger messenger;
    return messenger;
}

DeepLinkListener::~DeepLinkListener()
{
    stop();
}

void DeepLinkListener::start()
{
    g_current = this;
    const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kDeepLinks), appMessenger());
    QPointer<DeepLinkListener> self(this);
    channel.setMethodCallHandler([self](const engine::MethodCall &call) { return answer(self, call); });
    askInitialLink(self);
}

// An older listener destroyed after a newer one has started must not remove the newer one's
// handler. Called from the destructor body, this still finds `g_current` set, because QObject
// clears its QPointers later.
void DeepLinkListener::stop()
{
    if (g_current != this)
        return;
    engine::MethodChannel(QString::fromLatin1(plugins::channels::kDeepLinks), appMessenger()).setMethodCallHandler({});
    g_current = nullptr;
}

} // namespace app
