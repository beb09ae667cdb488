#pragma once

#include <functional>

class QAbstractButton;
class QLayout;
class QWidget;

namespace app {

// Empties a layout whose widgets may be running the very signal that asked for the refresh: they go once
// the event loop is back. A row that holds the focus hands it to the list's owner.
void clearLayout(QLayout *layout);

// A control that removes something (a row's remove or delete button) never takes the keyboard by itself:
// Tab passes it by, and a closing form or a hidden field hands the focus on past it, so that a stray Space
// or Enter removes nothing. A tap still presses it.
void takesNoKeyboard(QWidget *control);

// `button` takes its row out of a list at a tap, with no question first: `remove` runs at its click (it
// names the row by its id, never by its place in the list). The rows below move up under the pointer, and
// what comes there (the next row's own remove button, or what stood below the list) takes none of that
// press's partners: a double click removes one row. It takes no keyboard (above).
void removesItsRow(QAbstractButton *button, std::function<void()> remove);

} // namespace app
