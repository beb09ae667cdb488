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
// Puts back what `entry` held when `state` was read, as an edit that every form reading the field sees.
void restoreTextEntry(QWidget *entry, const TextEntryState &state);
// Replaces `line`'s text as if typed: textEdited follows, as it did for the keys it replaces.
void setTextAsEdit(QLineEdit *line, const QString &text);

// A tap into `field` selects its whole text, so the first key typed replaces it.
void selectAllOnTap(QLineEdit *field);

} // namespace app
