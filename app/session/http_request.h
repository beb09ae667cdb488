#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

namespace app {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    HttpHeaders headers;

    // The first header of that name (any case), or "".
    QByteArray header(const QByteArray &name) const;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    // The decoded body; none when it is not JSON.
    std::optional<Json> json() const;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The whole request, from sending to the last byte; zero waits for ever.
    std::chrono::milliseconds timeout{0};
};

// The request got no HTTP answer: no network, refused, dropped, or no answer in time. The texts keep the
// words the login page's error mapping looks for ("SocketException", "TimeoutException").
class HttpException : public std::runtime_error {
public:
    enum class Kind { Network, Timeout };
    HttpException(Kind kind, const std::string &message) : std::runtime_error(message), _kind(kind) {}
    Kind kind() const { return _kind; }
    bool isTimeout() const { return _kind == Kind::Timeout; }

private:
    Kind _kind;
};

// Sends one request on the process-wide network manager. Any HTTP status is an answer; only a missing
// answer throws HttpException. Build the request as a local before awaiting this.
QCoro::Task<HttpResponse> sendHttpRequest(HttpRequest request);

// Requests sent and not answered yet (tests wait for the last case's to end).
int httpRequestsInFlight();

} // namespace app
