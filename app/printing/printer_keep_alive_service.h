#pragma once

#include "app/core/scheduler.h"

#include <QObject>
#include <QString>

#include <memory>

namespace app {

// Wakes the store's Bluetooth printer every 180 s, and whenever the application comes back, so it does
// not fall asleep between orders. A ping never cuts into a job being sent: it is skipped then.
class PrinterKeepAliveService : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 180000;

    static PrinterKeepAliveService &instance();

    // An empty brand id changes nothing; otherwise pings now and every 180 s from now on.
    void start(const QString &brandId);
    QString brandId() const { return _brandId; }
    bool isBusy() const { return _busy; }

    // One wake-up; does nothing while one runs, before start or while a print job is being sent.
    QCoro::Task<> _ping();

private:
    PrinterKeepAliveService();
    void onApplicationStateChanged(Qt::ApplicationState state);

    std::unique_ptr<ScheduledCall> _timer;
    QString _brandId;
    bool _busy = false;
    bool _observing = false;
};

} // namespace app
