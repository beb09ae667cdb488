#pragma once

// The ways a person puts a name into a field: a paste (Ctrl+V), a key whose text is the character (an emoji
// keyboard's key), an input method's commit (the system's emoji picker).
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

namespace testing {

enum class NameEntry { paste, key, inputMethod };

} // namespace testing

Q_DECLARE_METATYPE(testing::NameEntry)

namespace testing {

// Puts `text` at the end of what `field` holds, as `how` does.
inline void enterName(QLineEdit *field, const QString &text, NameEntry how)
{
    field->setFocus();
    field->end(false);
    switch (how) {
    case NameEntry::paste:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    case NameEntry::key: {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(field, &key);
        break;
    }
    case NameEntry::inputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        break;
    }
    }
}

// The columns "how", "before" (what the field holds) and "entered", and a row for each way an emoji comes
// after a name of 99 units of `letter`, which the 100-unit cap cannot take whole.
inline void addEmojiAtTheCapRows(QChar letter)
{
    QTest::addColumn<NameEntry>("how");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("entered");
    const QString ninetyNine(99, letter);
    const QString emoji = QStringLiteral("😀");
    QTest::newRow("pasted with the name") << NameEntry::paste << QString() << ninetyNine + emoji;
    QTest::newRow("pasted at the end") << NameEntry::paste << ninetyNine << emoji;
    QTest::newRow("typed") << NameEntry::key << ninetyNine << emoji;
    QTest::newRow("from the emoji picker") << NameEntry::inputMethod << ninetyNine << emoji;
}

} // namespace testing
