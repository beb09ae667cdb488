#pragma once

#include <QString>

#include <optional>

// What the forms accept as a printer's network address, and why they refuse the rest, in Thai: a value
// that cannot work is refused beside its field, not saved with a success message.
namespace app {

// A printer's address: four numbers from 0 to 255 ("192.168.0.131") or a host name ("printer.local"),
// blanks around it allowed. A blank one is refused too.
std::optional<QString> printerAddressProblem(const QString &text);

} // namespace app
