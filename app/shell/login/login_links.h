#pragma once

#include "engine/method_channel.h"

#include <QObject>
#include <QString>

#include <optional>

namespace app {

// A login link of the back end's e-mails: a recovery link with its token, or an address verification.
struct LoginLink {
    enum class Type { Recovery, Verified, Other };
    Type type = Type::Other;
    // Recovery: `ticket` when the query has it (even empty), else `access_token`.
    QString token;
};

// None for text that is blank, does not parse, or has another scheme or host. The path is not looked at;
// scheme and host are compared in lower case, the `type` value exactly.
std::optional<LoginLink> parseLoginLink(const QString &text);

// Listens on the deep-link channel while a login page is open: asks once for the link the program was
// started with and hears links arriving later. This host has no native side: the failure is logged and
// the page works without links.
class DeepLinkListener : public QObject {
    Q_OBJECT
public:
    explicit DeepLinkListener(QObject *parent = nullptr);
    ~DeepLinkListener() override;

    // Installs the handler and asks for the initial link (not awaited).
    void start();

    // The engine's messenger carries the app's calls to the platform; the platform's calls into the app
    // ("onLink") arrive through this one, answered by the newest listener.
    static engine::BinaryMessenger &appMessenger();

signals:
    // Raw text of a link (the initial one or one arriving later); the page checks it.
    void linkReceived(const QString &text);

private:
    void stop();
};

} // namespace app
