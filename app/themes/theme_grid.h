#pragma once

#include "app/themes/theme_rules.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace app {

// Equal cells in rows, the columns and gaps worked out from the width by `metrics`; its height follows
// the rows. Lives in a scroll area that gives it the viewport's width; the area's bar is decided on the
// room without it (see settleBar).
class ThemeGrid : public QWidget {
    Q_OBJECT
public:
    using Metrics = std::function<themes::GridMetrics(double width)>;
    ThemeGrid(Metrics metrics, const QMargins &margins, QWidget *parent = nullptr);

    // Replaces the cells (the grid owns them).
    void setItems(const QList<QWidget *> &items);
    const QList<QPointer<QWidget>> &items() const { return _items; }
    themes::GridMetrics metrics() const;
    // The height the cells take at this width, margins included.
    int heightAt(int width) const;

    // A vertical scroll area around a grid, without a frame or a horizontal bar.
    static QScrollArea *scrollAround(ThemeGrid *grid);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void settleBar();

    Metrics _metrics;
    QMargins _margins;
    QList<QPointer<QWidget>> _items;
    QPointer<QScrollArea> _scroll;
};

} // namespace app
