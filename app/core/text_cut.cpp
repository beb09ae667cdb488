#include "app/core/text_cut.h"

#include <QTextBoundaryFinder>

namespace app {

QString cutAtCharacters(const QString &text, int maxUnits)
{
    if (maxUnits <= 0)
        return QString();
    if (text.size() <= maxUnits)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(maxUnits);
    // At a boundary the cut keeps everything before it; inside a cluster it drops the cluster whole.
    qsizetype end = finder.isAtBoundary() ? maxUnits : finder.toPreviousBoundary();
    // After Thai text the finder also stops between the halves of a surrogate pair (an emoji): a half alone
    // is no character, and is saved as "?".
    while (end > 0 && text.at(end).isLowSurrogate())
        end = finder.toPreviousBoundary();
    return text.left(qMax<qsizetype>(end, 0));
}

} // namespace app
