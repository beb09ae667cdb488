#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace app {

// True for a control that is typed into (an editable line, text, number or drop-down field): the keys a
// user types there are its own.
bool isTextEntry(const QWidget *widget);

// What a text entry holds: its text, and its cursor and the other end of its selection.
struct TextEntryState {
    bool read = false;
    QString text;
    int cursor = 0;
    int anchor = 0;
};

TextEntryState textEntryState(QWidget *entry);
// Puts back what `entry` held when `state` was read.
void restoreTextEntry(QWidget *entry, const TextEntryState &state);

// A tap into `field` selects its whole text, so the first key typed replaces it.
void selectAllOnTap(QLineEdit *field);

} // namespace app
