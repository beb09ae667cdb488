/*
 * Reads, restores and replaces what Qt's entry widgets hold. lineOf brings line edits, spin boxes
 * and editable drop-downs down to one QLineEdit, while the two document editors share a pair of
 * templates. textEntryState takes a snapshot and restoreTextEntry puts it back, text before
 * cursor, because setting text moves the cursor. Changed line text goes through setTextAsEdit, so
 * listeners to textEdited follow.
 */
#include "app/kit/text_entry.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace app {

namespace {

// The line a spin box or an editable drop-down types into.
QLineEdit *lineOf(QWidget *entry)
{
    if (auto *line = qobject_cast<QLineEdit *>(entry))
        return line;
    // Null for a drop-down that is not editable.
    if (auto *combo = qobject_cast<QComboBox *>(entry))
        return combo->lineEdit();
    // A spin box's own lineEdit() is protected, so its line is looked up as a child.
    if (qobject_cast<QAbstractSpinBox *>(entry))
        return entry->findChild<QLineEdit *>();
    return nullptr;
}

// QTextEdit and QPlainTextEdit offer these calls by the same names but through no common base,
// hence a template.
template <typename Edit> TextEntryState documentState(Edit *edit)
{
    const QTextCursor cursor = edit->textCursor();
    return {true, edit->toPlainText(), cursor.position(), cursor.anchor()};
}

template <typename Edit> void restoreDocument(Edit *edit, const TextEntryState &state)
{
    // setPlainText clears the undo history, so text that already matches is left alone.
    if (edit->toPlainText() != state.text)
        edit->setPlainText(state.text);
    QTextCursor cursor = edit->textCursor();
    // The anchor goes first: a plain setPosition moves both ends, and KeepAnchor then moves only
    // the cursor.
    cursor.setPosition(state.anchor);
    cursor.setPosition(state.cursor, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

class SelectAllOnTap : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Other buttons and other events, a double click among them, go on to the line.
        if (event->type() != QEvent::MouseButtonPress
            || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // The press gives the keyboard before it gets here; the line would then put its cursor under the
        // finger and undo the selection.
        static_cast<QLineEdit *>(watched)->selectAll();
        return true;
    }
};

} // namespace

bool isTextEntry(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

TextEntryState textEntryState(QWidget *entry)
{
    if (QLineEdit *line = lineOf(entry)) {
        const int cursor = line->cursorPosition();
        // QLineEdit does not tell its anchor, so it is taken as the selection's end away from the
        // cursor: selection 2 to 5 with the cursor at 2 gives anchor 5.
        int anchor = cursor;
        if (line->hasSelectedText())
            anchor = cursor == line->selectionStart() ? line->selectionEnd() : line->selectionStart();
        return {true, line->text(), cursor, anchor};
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(entry))
        return documentState(plain);
    if (auto *text = qobject_cast<QTextEdit *>(entry))
        return documentState(text);
    // read stays false, which makes restoreTextEntry do nothing.
    return {};
}

void restoreTextEntry(QWidget *entry, const TextEntryState &state)
{
    if (!entry || !state.read)
        return;
    if (QLineEdit *line = lineOf(entry)) {
        if (line->text() != state.text)
            setTextAsEdit(line, state.text);
        // The length is negative when the cursor stood before the anchor: anchor 5 and cursor 2
        // give setSelection(5, −3), which leaves the cursor at 2 again.
        if (state.anchor != state.cursor)
            line->setSelection(state.anchor, state.cursor - state.anchor);
        else
            line->setCursorPosition(state.cursor);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(entry)) {
        restoreDocument(plain, state);
    } else if (auto *text = qobject_cast<QTextEdit *>(entry)) {
        restoreDocument(text, state);
    }
}

void setTextAsEdit(QLineEdit *line, const QString &text)
{
    line->setText(text);
    // setText is no edit to Qt, yet the keys it replaces were: a form that follows what is typed (textEdited)
    // must see the text its field now shows.
    emit line->textEdited(line->text());
}

void selectAllOnTap(QLineEdit *field)
{
    // Installing a filter does not pass ownership; as its parent, the field deletes it.
    field->installEventFilter(new SelectAllOnTap(field));
}

} // namespace app
