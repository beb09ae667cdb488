#include "app/core/text_cut.h"

#include <QTextBoundaryFinder>

namespace app {

QString cutAtCharacters(const QString &text, int maxUnits)
{
    if (maxUnits <= 0)
        return QString();
    if (text.size() <= maxUnits)
        return text;
    // Inside a cluster the cut drops the cluster whole.
    qsizetype end = 0;
    for (const qsizetype at : characterEnds(text)) {
        if (at > maxUnits)
            break;
        end = at;
    }
    return text.left(end);
}

QList<qsizetype> characterEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        // After Thai text the finder also stops between the halves of a surrogate pair (an emoji): a half
        // alone is no character, and is saved or printed as "?".
        if (at == text.size() || !text.at(at).isLowSurrogate())
            ends << at;
    return ends;
}

} // namespace app
