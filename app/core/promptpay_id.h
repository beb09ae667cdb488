#pragma once

#include <QString>

#include <optional>

namespace app {

// A PromptPay ID as a shop types it: a mobile number (10 digits) or a citizen or tax id (13 digits),
// dashes and spaces allowed between them, in ASCII or Thai digits. Its ASCII digits, or none for anything else.
std::optional<QString> promptPayDigits(const QString &text);

// The reason a PromptPay ID is refused, as the settings form and the checkout say it.
QString promptPayIdProblem();

} // namespace app
