#include "app/printing/printer_keep_alive_service.h"

#include "app/printing/printer_service.h"

#include <QDebug>
#include <QGuiApplication>

namespace app {

PrinterKeepAliveService &PrinterKeepAliveService::instance()
{
    static PrinterKeepAliveService service;
    return service;
}

PrinterKeepAliveService::PrinterKeepAliveService() = default;

void PrinterKeepAliveService::start(const QString &brandId)
{
    if (brandId.isEmpty())
        return;
    _brandId = brandId;
    if (!_observing && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        _observing = true;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &PrinterKeepAliveService::onApplicationStateChanged);
    }
    _timer = Scheduler::current().schedule(kIntervalMs, true, [this] { _ping(); });
    _ping();
}

void PrinterKeepAliveService::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Resumed, inactive and paused each wake the printer; hidden does not.
    if (state == Qt::ApplicationActive || state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended)
        _ping();
}

QCoro::Task<> PrinterKeepAliveService::_ping()
{
    // A fresh connect would drop the connection of a job being written: that job keeps the printer awake.
    if (_brandId.isEmpty() || _busy || PrinterService::isSending())
        co_return;
    _busy = true;
    const QString brandId = _brandId;
    try {
        co_await PrinterService::keepBluetoothAwake(brandId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer KeepAlive] failed:" << error.what();
    }
    _busy = false;
}

} // namespace app
