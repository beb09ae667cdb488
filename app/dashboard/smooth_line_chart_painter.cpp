/*
 * Turns a series of amounts into a smooth shaded curve with a marked point and a labelled grid.
 * scaleMax() gives the scale, points() maps the values to pixels with it, and paint() draws from
 * those pixels.
 */
#include "app/dashboard/smooth_line_chart_painter.h"

#include "app/dashboard/dashboard_rules.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

namespace {

const QColor &green()
{
    return theme::AppColors::emerald;
}

} // namespace

double SmoothLineChartPainter::scaleMax() const
{
    // max_element needs at least one value, hence the empty case. An all-zero series returns 1,
    // since points() divides by this.
    double largest = values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    return largest == 0 ? 1 : largest;
}

QList<QPointF> SmoothLineChartPainter::points(const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    const qsizetype n = values.size();
    // A single value would make n - 1 zero; it takes the whole width as its step and sits at x =
    // 0. Seven values across 300 px are 50 px apart.
    const double step = n < 2 ? w : w / double(n - 1);
    const double m = scaleMax();
    QList<QPointF> out;
    // With height 160 and a largest value of 1000, 500 lands at 160 - 0.5 * 140 = 90 and 1000 at
    // 20.
    for (qsizetype i = 0; i < n; ++i)
        out << QPointF(double(i) * step, h - values[i] / m * (h - kTopGap));
    return out;
}

void SmoothLineChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The path below starts at at.first(), which needs a point.
    if (values.isEmpty())
        return;
    const double w = size.width();
    const double h = size.height();
    const QList<QPointF> at = points(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath curve(at.first());
    // Both control points lie halfway across, each at the height of its own end. That makes the
    // curve level at every point and keeps it between the two neighbouring values.
    for (qsizetype i = 0; i + 1 < at.size(); ++i) {
        const double midX = at[i].x() + (at[i + 1].x() - at[i].x()) / 2;
        curve.cubicTo(QPointF(midX, at[i].y()), QPointF(midX, at[i + 1].y()), at[i + 1]);
    }

    // The copy is closed along the bottom edge for the shading; curve itself stays open, so the
    // line is not drawn around the area.
    QPainterPath area = curve;
    area.lineTo(w, h);
    area.lineTo(0, h);
    area.closeSubpath();
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, theme::AppColors::withAlpha(green(), 0.3));
    shade.setColorAt(1, theme::AppColors::withAlpha(green(), 0));
    painter.fillPath(area, shade);

    QPen line(green(), 3);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(curve, line);

    // The index is held apart from the values, so it is checked against this series first.
    if (selectedIndex && *selectedIndex >= 0 && *selectedIndex < at.size()) {
        const QPointF point = at[*selectedIndex];
        painter.setPen(QPen(theme::AppColors::withAlpha(green(), 0.3), 1.5));
        painter.drawLine(QPointF(point.x(), 0), QPointF(point.x(), h));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(point, 5, 5);
        painter.setPen(QPen(green(), 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(point, 5, 5);
    }

    const double m = scaleMax();
    QFont font = theme::AppFonts::ui(10);
    painter.setFont(font);
    for (int i = 0; i <= 4; ++i) {
        // Lines count from the bottom: at height 160 they lie at 160, 120, 80, 40 and 0.
        const double y = h - h / 4 * i;
        painter.setPen(QPen(theme::AppColors::withAlpha(theme::AppColors::border, 0.5), 1));
        painter.drawLine(QPointF(0, y), QPointF(w, y));
        painter.setPen(theme::AppColors::textMuted);
        painter.drawText(QRectF(kLabelX, y - 6, 40, 14), Qt::AlignLeft | Qt::AlignTop,
                         dashboard::formatShortLabel(m / 4 * i));
    }
    painter.restore();
}

} // namespace app
