/*
 * Turns a line edit's letter spacing on with its first character and off again once it is empty.
 */
#include "app/kit/spaced_digits.h"

#include <QLineEdit>

namespace app {

void spaceOutTypedText(QLineEdit *field, double spacing)
{
    const auto apply = [field, spacing](const QString &text) {
        QFont font = field->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, text.isEmpty() ? 0 : spacing);
        field->setFont(font);
    };
    QObject::connect(field, &QLineEdit::textChanged, field, apply);
    // Text already in the field sends no textChanged.
    apply(field->text());
}

} // namespace app
