/*
 * Strips the leading word from a table label and puts it back in one fixed form, so "3", "โต๊ะ3"
 * and "โต๊ะ 3" share a title.
 */
#include "app/core/table_label.h"

namespace app {

namespace {
const QString kTableWord = QStringLiteral("โต๊ะ");
}

QString tableNumberText(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.startsWith(kTableWord))
        return trimmed.mid(kTableWord.size()).trimmed();
    return trimmed;
}

QString tableTitle(const QString &label)
{
    const QString number = tableNumberText(label);
    return kTableWord + QLatin1Char(' ') + (number.isEmpty() ? QStringLiteral("-") : number);
}

} // namespace app
