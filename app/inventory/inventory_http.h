#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace app {

// One decoded reply of the stock and ingredient calls.
struct InventoryReply {
    int status = 0;
    Json body = Json::object();

    // HTTP 200 and `success` the boolean true.
    bool accepted() const;
    // The reply's `error` as text; `fallback` when it is missing or null.
    QString errorOr(const QString &fallback) const;
};

// The stored access token, refreshed when due; none when signed out or empty.
QCoro::Task<std::optional<QString>> inventoryToken();

// Sends one authorised JSON request (GET when body is none) with the usual time limit. Another status
// with an unreadable body gives an empty body. A transport failure, a refusal of the account's role (403,
// refusalMessage()) or an accepted (200) answer that is not a JSON object throws InventoryError with a
// Thai message.
QCoro::Task<InventoryReply> sendInventoryRequest(QByteArray method, QString url, QString token,
                                                 std::optional<Json> body = std::nullopt);

} // namespace app
