#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace testing {

// A JWT-shaped token with the given claims; the signature is not checked by the app.
inline QString makeToken(const Json &claims)
{
    const auto part = [](const QByteArray &bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"HS256","typ":"JWT"})") + '.' +
                               part(QByteArray::fromStdString(claims.dump())) + ".c2lnbmF0dXJl");
}

inline QString tokenExpiringAt(double exp, const std::string &subject = "user-1")
{
    Json claims = Json::object();
    claims["sub"] = subject;
    claims["exp"] = exp;
    return makeToken(claims);
}

// Every message logged while it lives, passed on to the handler before it.
class LogCapture {
public:
    LogCapture() : _previous(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    QStringList lines;

    // Lines holding any of the texts (each at least 8 characters long).
    QStringList linesContainingAny(const QStringList &texts) const
    {
        QStringList found;
        for (const QString &line : lines)
            for (const QString &text : texts)
                if (text.size() >= 8 && line.contains(text))
                    found << line;
        return found;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *capture = current()) {
            capture->lines << message;
            if (capture->_previous)
                capture->_previous(type, context, message);
        }
    }
    QtMessageHandler _previous;
};

} // namespace testing
