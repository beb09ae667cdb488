#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class DashboardState;
class ResponsivePageShell;

// The owner's view of the store's sales over a period: totals, the revenue chart, top products and
// toppings, and reports by hour, payment method, table and cashier; offers to upload the sales still
// waiting on this terminal.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    DashboardState *state() const { return _state; }

    QCoro::Task<> showOfflineSyncModal();
    QCoro::Task<> showAdvancedDatePicker();
    QCoro::Task<> selectCustomDateRange();

private:
    void rebuild();

    DashboardState *_state;
    ResponsivePageShell *_shell;
    QLabel *_periodChip;
    QStackedWidget *_body;
    QScrollArea *_scroll;
    QWidget *_figures;
    QVBoxLayout *_figuresLayout;
    bool _promptOpen = false;
};

} // namespace app
