#pragma once

#include "engine/json.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

class DashboardState;

// The revenue chart: SmoothLineChartPainter in a 160 px area with a margin for the grid labels; a press
// or a drag picks the nearest point. An empty or all-zero series says so instead of drawing a curve.
class DashboardChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 160;
    static constexpr int kLeftMargin = 34;

    DashboardChartView(DashboardState *state, QWidget *parent = nullptr);
    QRectF chartArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void pick(double x);
    DashboardState *_state;
};

// The pieces of the dashboard page, each built from the state as it is now.
namespace dashboardview {
QWidget *metricsOverview(DashboardState *state, std::function<void()> onSalesTap);
QWidget *viewToggle(DashboardState *state);
QWidget *chartSection(DashboardState *state);
QWidget *topList(const QList<Json> &entries, const QString &emptyText);
QWidget *advancedReports(DashboardState *state, QWidget *toastContext);
QWidget *emptySection(const QString &text);
} // namespace dashboardview

} // namespace app
