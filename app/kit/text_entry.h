#pragma once

class QWidget;

namespace app {

// True for a control that is typed into (an editable line, text, number or drop-down field): the keys a
// user types there are its own.
bool isTextEntry(const QWidget *widget);

} // namespace app
