#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace app {

// A failure of a stock or ingredient call whose message is meant for the user as it is.
class InventoryError : public std::runtime_error {
public:
    explicit InventoryError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The back end refused the signed-in account (HTTP 403); the message is what it said (refusalMessage(body)).
class RefusalError : public InventoryError {
public:
    explicit RefusalError(const QString &message);
};

// What a screen whose load failed shows: the refusal when the back end refused the account, else `otherwise`.
QString loadFailureText(const std::exception &error, const QString &otherwise);

// The message of any failure, as a toast shows it: every "Exception: " removed.
QString inventoryErrorMessage(const std::exception &error);
// The text form of a failure as the ingredient list and history show it ("Exception: " + message).
QString inventoryErrorTextForm(const std::exception &error);
QString removeExceptionPrefix(QString text);

} // namespace app
