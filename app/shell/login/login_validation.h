#pragma once

#include <QString>

#include <optional>

namespace app {

// The checks the login page runs before it sends anything. Each gives the Thai error to show, or none.
namespace LoginValidation {

inline constexpr int kMinPasswordLength = 6;
inline constexpr int kMinOtpLength = 6;
inline constexpr int kMaxOtpLength = 8;

// The trimmed text looks like an e-mail address.
bool _validEmail(const QString &email);

// E-mail, then password length (as typed, not trimmed), then, with requireConfirm, the confirmation.
std::optional<QString> _validateEmailPassword(const QString &email, const QString &password,
                                              const QString &confirmation, bool requireConfirm);

// The new password of the recovery: its length, then the confirmation.
std::optional<QString> _validateNewPassword(const QString &password, const QString &confirmation);

// The one-time code: at least 6 characters after trimming; letters are not refused.
std::optional<QString> _validateOtp(const QString &code);

// The owner-and-shop step: owner name, then shop name; the phones are free.
std::optional<QString> _validateOwnerAndShop(const QString &ownerName, const QString &shopName);

} // namespace LoginValidation

} // namespace app
