#include "app/themes/theme_grid.h"

#include <QEvent>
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
    settleBar();
}

themes::GridMetrics ThemeGrid::metrics() const
{
    return _metrics(width() - _margins.left() - _margins.right());
}

int ThemeGrid::heightAt(int width) const
{
    const themes::GridMetrics grid = _metrics(width - _margins.left() - _margins.right());
    int count = 0;
    for (const QPointer<QWidget> &item : _items)
        count += item ? 1 : 0;
    const int rows = (count + grid.columns - 1) / grid.columns;
    return _margins.top() + _margins.bottom() +
           int(rows * grid.cellHeight + std::max(0, rows - 1) * grid.rowGap + 0.5);
}

// The cells' height follows the width the bar leaves. Shown only when needed, the bar narrowed the cells,
// shorter cells then fitted, the bar went and the wider cells no longer fitted: the grid switched between
// the two for ever at some heights. The bar is decided on the room without it and stays while that room
// does.
void ThemeGrid::settleBar()
{
    if (!_scroll)
        return;
    const QRect room = _scroll->contentsRect();
    const Qt::ScrollBarPolicy policy = heightAt(room.width()) > room.height() ? Qt::ScrollBarAlwaysOn
                                                                             : Qt::ScrollBarAlwaysOff;
    if (_scroll->verticalScrollBarPolicy() != policy)
        _scroll->setVerticalScrollBarPolicy(policy);
}

bool ThemeGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll && event->type() == QEvent::Resize)
        settleBar();
    return QWidget::eventFilter(watched, event);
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
    const int height = heightAt(width());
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
    grid->_scroll = scroll;
    scroll->installEventFilter(grid);
    scroll->viewport()->setAutoFillBackground(false);
    grid->setAutoFillBackground(false);
    return scroll;
}

} // namespace app
