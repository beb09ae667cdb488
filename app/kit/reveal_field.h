#pragma once

class QWidget;

namespace app {

// Brings a field a form refused into view: every scrolling area around it scrolls so that the field and
// the reason under it (`reason`, may be null) are visible, and the field takes the keys. A long form's
// error below the visible part was otherwise never seen.
void revealField(QWidget *field, QWidget *reason = nullptr);

} // namespace app
