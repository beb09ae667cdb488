#pragma once

#include <QList>
#include <QString>

namespace app {

// `text` at most `maxUnits` UTF-16 units long, cut only where a reader sees a character end: a Thai
// consonant keeps its vowel and tone marks, a surrogate pair or an emoji sequence stays whole.
QString cutAtCharacters(const QString &text, int maxUnits);

// Every place after the first where `text` may be cut that way, in order, its end included.
QList<qsizetype> characterEnds(const QString &text);

} // namespace app
