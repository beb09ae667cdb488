/*
 * Hands its child to CentredColumnFrame as the column and derives that column's width: a 1000 wide
 * window gives 700, 999 stays 999.
 */
#include "app/kit/responsive_content_shell.h"

namespace app {

int ResponsiveContentShell::contentWidth(int windowWidth)
{
    return windowWidth >= kWideFrom ? qRound(windowWidth * kWideShare) : windowWidth;
}

ResponsiveContentShell::ResponsiveContentShell(QWidget *child, QWidget *parent) : CentredColumnFrame(parent)
{
    setObjectName(QStringLiteral("ResponsiveContentShell"));
    setColumn(child);
}

} // namespace app
