#pragma once

class QLineEdit;

namespace app {

// Spaces out what is typed (a code, a tax id) and leaves the hint alone: letter spacing pulls Thai marks
// away from their letters.
void spaceOutTypedText(QLineEdit *field, double spacing);

} // namespace app
