#pragma once

#include <QString>

#include <optional>

// What the forms accept as a printer's network address or a phone number, and why they refuse the rest,
// in Thai: a value that cannot work is refused beside its field, not saved with a success message.
namespace app {

// A printer's address: four numbers from 0 to 255 ("192.168.0.131") or a host name ("printer.local"),
// blanks around it allowed. A blank one is refused too.
std::optional<QString> printerAddressProblem(const QString &text);
// A Thai phone number: 9 or 10 digits starting with 0, or +66 and 8 or 9 digits; spaces and dashes
// between them allowed. Blank is no number and is accepted.
std::optional<QString> phoneProblem(const QString &text);

} // namespace app
