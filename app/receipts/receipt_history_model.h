#pragma once

#include "app/kit/thai_date_range.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// What the receipt history screen shows, and its loading: pages of the chosen range from GET "/receipts".
// Every load of page 1 starts a new generation; a reply that arrives after a newer load started is dropped,
// so a slow older range never replaces the one asked for last.
class ReceiptHistoryModel : public QObject {
    Q_OBJECT
public:
    explicit ReceiptHistoryModel(QObject *parent = nullptr);

    QList<Json> receipts;
    bool isLoading = true;
    bool isLoadingMore = false;
    QString errorMessage;
    QString selectedRange = QStringLiteral("today");
    std::optional<DateTimeRange> customRange;
    QString statusFilter = QStringLiteral("all");
    QString searchQuery;
    int loadedPage = 1;
    bool hasMore = false;

    bool hasFailed() const { return !errorMessage.isEmpty(); }
    QList<Json> visible() const;
    double visibleTotal() const;
    DateTimeRange currentRange() const;

    // Page 1 of the current range, or the next page appended.
    QCoro::Task<> load(bool loadMore);
    void selectRange(const QString &range);
    void selectCustomRange(const DateTimeRange &range);
    void setStatusFilter(const QString &filter);
    void setSearchQuery(const QString &query);

    static inline const QString kNoSession = QStringLiteral("เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
    static inline const QString kLoadFailed = QStringLiteral("โหลดประวัติการขายไม่สำเร็จ กรุณาลองใหม่อีกครั้ง");

    // The local time the ranges are worked out from; tests set their own.
    static inline std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

signals:
    void changed();

private:
    quint64 _generation = 0;
};

} // namespace app
