#pragma once

#include "app/dashboard/dashboard_rules.h"
#include "app/kit/thai_date_range.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace app {

// What the sales dashboard shows, without widgets: the figures of the chosen period from GET
// "/dashboard", the pending offline sales of this terminal and the upload of them. A load started while
// another runs supersedes it: the older reply is dropped.
class DashboardState : public QObject {
    Q_OBJECT
public:
    explicit DashboardState(QObject *parent = nullptr);

    bool isLoading = true;
    QString errorMessage;
    dashboard::DashboardData data;
    QString selectedPeriod = QStringLiteral("last7days");
    std::optional<DateTimeRange> customDateRange;
    int pendingSyncCount = 0;
    bool isSyncing = false;
    bool syncModalShown = false;
    int chartView = 0;
    int advancedTab = 0;
    std::optional<int> selectedChartIndex;

    bool hasFailed() const { return !errorMessage.isEmpty(); }
    dashboard::QueryDates getDateRange() const;

    QCoro::Task<> fetchDashboardData();
    // Tidies the queue, counts this store's pending sales; asks for the prompt once per visit.
    QCoro::Task<> checkOfflineData();
    // The upload from the prompt; throws when it fails (rows refused, no answer, the reload failing).
    QCoro::Task<> handleSyncNow(std::function<void(int done, int total)> onProgress);

    // A preset: reloads only when it differs from the current one.
    void selectPeriod(const QString &period);
    void selectCustomRange(const DateTimeRange &range);
    void selectChartPoint(int count, double x, double width);
    void setChartView(int view);
    void setAdvancedTab(int tab);

    // The local time the periods are counted from; tests set their own.
    static inline std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

signals:
    void changed();
    // Only the chosen chart point changed (taps and drags), so the page need not be rebuilt.
    void chartSelectionChanged();
    // The offline-sales prompt should open (the first count of the visit that found sales).
    void offlinePromptWanted();

private:
    quint64 _generation = 0;
};

} // namespace app
