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
    const qsizetype end = finder.isAtBoundary() ? maxUnits : finder.toPreviousBoundary();
    return text.left(qMax<qsizetype>(end, 0));
}

} // namespace app
