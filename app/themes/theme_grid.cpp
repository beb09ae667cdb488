#include "app/themes/theme_grid.h"

#include <QScrollArea>

namespace app {

ThemeGrid::ThemeGrid(Metrics metrics, const QMargins &margins, QWidget *parent)
    : QWidget(parent), _metrics(std::move(metrics)), _margins(margins)
{
}

void ThemeGrid::setItems(const QList<QWidget *> &items)
{
    for (const QPointer<QWidget> &old : std::as_const(_items))
        if (old)
            old->deleteLater();
    _items.clear();
    for (QWidget *item : items) {
        item->setParent(this);
        item->show();
        _items.append(item);
    }
    place();
}

themes::GridMetrics ThemeGrid::metrics() const
{
    return _metrics(width() - _margins.left() - _margins.right());
}

void ThemeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ThemeGrid::place()
{
    const themes::GridMetrics grid = metrics();
    int index = 0;
    for (const QPointer<QWidget> &item : std::as_const(_items)) {
        if (!item)
            continue;
        const int row = index / grid.columns, column = index % grid.columns;
        item->setGeometry(QRectF(_margins.left() + column * (grid.cellWidth + grid.columnGap),
                                 _margins.top() + row * (grid.cellHeight + grid.rowGap), grid.cellWidth,
                                 grid.cellHeight)
                              .toRect());
        ++index;
    }
    const int rows = (index + grid.columns - 1) / grid.columns;
    const int height = _margins.top() + _margins.bottom() +
                       int(rows * grid.cellHeight + std::max(0, rows - 1) * grid.rowGap + 0.5);
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

QScrollArea *ThemeGrid::scrollAround(ThemeGrid *grid)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(grid);
    scroll->viewport()->setAutoFillBackground(false);
    grid->setAutoFillBackground(false);
    return scroll;
}

} // namespace app
