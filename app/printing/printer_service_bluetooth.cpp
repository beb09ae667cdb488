// A paired Bluetooth printer, reached through the Bluetooth printing channel. This host has no native side
// for it: every call fails at once and the job falls through to its failure path.
#include "app/printing/printer_service.h"

#include "app/core/json_text.h"
#include "app/core/scheduler.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QCoroSignal>
#include <QDebug>

#include <exception>
#include <memory>

namespace app {

namespace {

const engine::MethodChannel &channel()
{
    static const engine::MethodChannel bluetooth(QString::fromLatin1(plugins::channels::kBluetoothPrinter));
    return bluetooth;
}

// One channel call raced against a time limit.
class CallRace : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    bool timedOut = false;
    Json reply;
    std::exception_ptr error;
    std::unique_ptr<ScheduledCall> limit;

    void settle(bool byLimit)
    {
        if (settled)
            return;
        settled = true;
        timedOut = byLimit;
        emit done();
    }

signals:
    void done();
};

QCoro::Task<> runCall(std::shared_ptr<CallRace> race, QString method, Json arguments)
{
    try {
        Json reply = co_await channel().invokeMethod(method, arguments);
        if (!race->settled)
            race->reply = std::move(reply);
    } catch (...) {
        if (!race->settled)
            race->error = std::current_exception();
    }
    race->settle(false);
}

// The call's reply, nothing when the limit came first; rethrows the call's failure.
QCoro::Task<std::optional<Json>> invokeWithin(QString method, Json arguments, int limitMs)
{
    auto race = std::make_shared<CallRace>();
    race->limit = Scheduler::current().schedule(limitMs, false, [weak = std::weak_ptr<CallRace>(race)] {
        if (const auto alive = weak.lock())
            alive->settle(true);
    });
    runCall(race, method, std::move(arguments)); // ends on its own; a late reply is dropped
    if (!race->settled)
        co_await qCoro(race.get(), &CallRace::done);
    race->limit.reset();
    if (race->error)
        std::rethrow_exception(race->error);
    if (race->timedOut)
        co_return std::nullopt;
    co_return race->reply;
}

} // namespace

QString PrinterService::_cleanMac(const QString &mac)
{
    return mac.trimmed().toUpper().replace(QLatin1Char('-'), QLatin1Char(':'));
}

QCoro::Task<Json> PrinterService::_findBondedDevice(QString mac)
{
    const QString wanted = _cleanMac(mac);
    if (wanted.isEmpty())
        co_return Json();
    const std::optional<Json> devices = co_await invokeWithin(QStringLiteral("getBondedDevices"), Json(), 4000);
    if (devices && devices->is_array())
        for (const Json &device : *devices)
            if (_cleanMac(jsonText(device, "address")) == wanted)
                co_return device;
    co_return Json();
}

QCoro::Task<> PrinterService::_disconnectBluetoothQuietly()
{
    try {
        co_await invokeWithin(QStringLiteral("disconnect"), Json(), 2000);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> PrinterService::_connectBluetoothFresh(Json device)
{
    co_await _disconnectBluetoothQuietly();
    co_await Scheduler::current().sleep(350);
    Json arguments = Json::object();
    arguments["device"] = device;
    if (!co_await invokeWithin(QStringLiteral("connect"), std::move(arguments), 8000))
        throw std::runtime_error("connect timed out");
    co_await Scheduler::current().sleep(1000);
}

QCoro::Task<> PrinterService::_writeBluetoothSlow(QByteArray bytes)
{
    for (qsizetype start = 0; start < bytes.size(); start += kBluetoothChunk) {
        const QByteArray chunk = bytes.mid(start, kBluetoothChunk);
        Json block = Json::array();
        for (const char byte : chunk)
            block.push_back(int(quint8(byte)));
        Json arguments = Json::object();
        arguments["bytes"] = std::move(block);
        if (!co_await invokeWithin(QStringLiteral("writeBytes"), std::move(arguments), 8000))
            throw std::runtime_error("write timed out");
        co_await Scheduler::current().sleep(2);
    }
}

QCoro::Task<bool> PrinterService::_sendBluetoothBytes(QString mac, QByteArray bytes, QString label)
{
    Json device;
    try {
        device = co_await _findBondedDevice(mac);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] Bluetooth lookup failed:" << error.what();
        co_return false;
    }
    if (device.is_null()) {
        qDebug().noquote() << "[Printer] Bluetooth device not found:" << mac;
        co_return false;
    }
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            co_await _connectBluetoothFresh(device);
            co_await _writeBluetoothSlow(bytes);
            co_await Scheduler::current().sleep(300);
            co_return true;
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Printer]" << label << "Bluetooth attempt" << attempt << "failed:" << error.what();
        }
    }
    co_return false;
}

QCoro::Task<bool> PrinterService::keepBluetoothAwake(QString brandId)
{
    try {
        const PrinterSettings settings = co_await _loadPrinterSettings(brandId);
        if (!settings.bluetoothAddress || settings.bluetoothAddress->isEmpty())
            co_return false;
        const Json device = co_await _findBondedDevice(*settings.bluetoothAddress);
        if (device.is_null())
            co_return false;
        co_await _connectBluetoothFresh(device);
        Json arguments = Json::object();
        arguments["bytes"] = Json::array({0x10, 0x04, 0x01}); // DLE EOT 1: real-time status request
        if (!co_await invokeWithin(QStringLiteral("writeBytes"), std::move(arguments), 8000))
            throw std::runtime_error("write timed out");
        co_return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer KeepAlive] failed:" << error.what();
        co_return false;
    }
}

} // namespace app

#include "printer_service_bluetooth.moc"
