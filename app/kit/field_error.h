#pragma once

#include <QString>

#include <optional>

class QLabel;

namespace app {

// The red line under a field that says, in Thai, why its value is refused; hidden while there is none.
QLabel *fieldErrorLabel(const QString &objectName);
// Shows the reason, or hides the line when there is none.
void showFieldError(QLabel *label, const std::optional<QString> &reason);

} // namespace app
