// A paired Bluetooth printer, reached through the Bluetooth printing channel. This host has no native side
// for it: every call fails at once and the job falls through to its failure path.
#include "app/printing/printer_service.h"

#include "app/core/channel_call.h"
#include "app/core/json_text.h"
#include "app/core/scheduler.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>

#include <exception>

namespace app {

namespace {

// Looks up a paired device by its address, opens a new connection to it and passes bytes over in
// small blocks. The print job and the keep-alive both go lookup, connect, write; no connection
// handle is passed along, so a write depends on a connect having run just before it. Helpers
// report trouble by exception, and the two entry points turn a std::exception into a log line and
// false.
const engine::MethodChannel &channel()
{
    static const engine::MethodChannel bluetooth(QString::fromLatin1(plugins::channels::kBluetoothPrinter));
    return bluetooth;
}

// The call's reply, nothing when the limit came first; rethrows the call's failure.
QCoro::Task<std::optional<Json>> invokeWithin(QString method, Json arguments, int limitMs)
{
    return app::invokeWithin(channel(), std::move(method), std::move(arguments), limitMs);
}

} // namespace

// Applied to both sides of the comparison, so " 0a-1b" from the settings matches "0A:1B" from the
// device list.
QString PrinterService::_cleanMac(const QString &mac)
{
    return mac.trimmed().toUpper().replace(QLatin1Char('-'), QLatin1Char(':'));
}

QCoro::Task<Json> PrinterService::_findBondedDevice(QString mac)
{
    const QString wanted = _cleanMac(mac);
    // An empty address would otherwise match a listed device whose own address text is empty.
    if (wanted.isEmpty())
        co_return Json();
    // A timeout ends as a null result, the same as no match; a failed call throws instead, so
    // callers have to handle both.
    const std::optional<Json> devices = co_await invokeWithin(QStringLiteral("getBondedDevices"), Json(), 4000);
    if (devices && devices->is_array())
        for (const Json &device : *devices)
            if (_cleanMac(jsonText(device, "address")) == wanted)
                co_return device;
    co_return Json();
}

QCoro::Task<> PrinterService::_disconnectBluetoothQuietly()
{
    // The outcome does not matter here: a timeout is ignored like a failure, because having
    // nothing to disconnect must not stop the connect that follows.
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
    // An empty optional means the limit passed. A reply that is itself JSON null still counts as
    // connected.
    if (!co_await invokeWithin(QStringLiteral("connect"), std::move(arguments), 8000))
        throw std::runtime_error("connect timed out");
    co_await Scheduler::current().sleep(1000);
}

QCoro::Task<> PrinterService::_writeBluetoothSlow(QByteArray bytes)
{
    // The last block may be shorter, since mid() stops at the end: 250 bytes in blocks of 100 go
    // out as 100, 100 and 50. An empty job sends nothing.
    for (qsizetype start = 0; start < bytes.size(); start += kBluetoothChunk) {
        const QByteArray chunk = bytes.mid(start, kBluetoothChunk);
        Json block = Json::array();
        // char may be signed, so the cast through quint8 keeps 0x9B as 155 instead of -101.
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
    // The lookup is done once, but each attempt reconnects and sends the job again from its first
    // byte.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            co_await _connectBluetoothFresh(device);
            co_await _writeBluetoothSlow(bytes);
            co_await Scheduler::current().sleep(300);
            // True means each block was answered in time, not that paper came out.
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
        // The printer's status answer is not read, and the connection stays open; the next connect
        // starts by dropping it.
        co_return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer KeepAlive] failed:" << error.what();
        co_return false;
    }
}

} // namespace app
