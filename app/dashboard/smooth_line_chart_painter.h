#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace app {

// The dashboard's revenue curve: flat at every point, green, the area under it shaded, the chosen point
// marked, a grid of five lines labelled with amounts in the margin left of the area.
class SmoothLineChartPainter {
public:
    static constexpr double kTopGap = 20; // the largest value sits this far below the top
    static constexpr double kLabelX = -25;

    SmoothLineChartPainter(QList<double> values, std::optional<int> selectedIndex)
        : values(std::move(values)), selectedIndex(selectedIndex)
    {
    }

    // Draws into the area (0, 0)–size; nothing for an empty series.
    void paint(QPainter &painter, const QSizeF &size) const;

    // Where each point sits, and the largest value the grid counts up to (1 when all are 0).
    QList<QPointF> points(const QSizeF &size) const;
    double scaleMax() const;

    QList<double> values;
    std::optional<int> selectedIndex;
};

} // namespace app
