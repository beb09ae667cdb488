// The one way a document reaches paper: the store's settings, the finished job, the job chain (one job on
// the transports at a time, first in first out) and the transports in the order the store chose.
#include "app/printing/printer_service.h"

#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"
#include "app/core/json_text.h"
#include "app/core/scheduler.h"
#include "app/data/database_helper.h"
#include "app/printing/print_result.h"
#include "app/printing/receipt_settings_rules.h"
#include "app/printing/windows_printer_service.h"

#include <QDebug>

#include <algorithm>
#include <climits>

namespace app {

namespace {

// The completion of the job that entered the chain last; empty while the chain is idle.
std::optional<PrintResult> g_tail;
int g_sending = 0;
QString g_lastRefusal;

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

using ReceiptSettingsRules::rowIntOrKey;
using ReceiptSettingsRules::rowOrKey;

// Leaves the chain however the job ends: completes its signal and frees the tail when it is still this job.
struct ChainExit {
    PrintResult signal;
    bool value = false;
    ~ChainExit()
    {
        --g_sending;
        signal.complete(value);
        if (g_tail && *g_tail == signal)
            g_tail.reset();
    }
};

} // namespace

bool PrinterService::PrinterSettings::hasAnyPrinter() const
{
    return (windowsPrinterName && !windowsPrinterName->isEmpty()) || (networkAddress && !networkAddress->isEmpty());
}

QList<PrinterService::Transport> PrinterService::_transportOrder(const PrinterSettings &settings)
{
    QList<Transport> order;
    if (settings.networkAddress && !settings.networkAddress->isEmpty())
        order << Transport::network;
    else if (settings.windowsPrinterName && !settings.windowsPrinterName->isEmpty())
        order << Transport::spooler;
    if (!order.isEmpty() && settings.bluetoothAddress && !settings.bluetoothAddress->isEmpty())
        order << Transport::bluetooth;
    return order;
}

bool PrinterService::isSending()
{
    return g_sending > 0;
}

QCoro::Task<PrinterService::PrinterSettings> PrinterService::_loadPrinterSettings(QString brandId)
{
    PreferencesStore &prefs = PreferencesStore::instance();
    // No co_await inside a conditional expression: GCC 12 builds its result wrongly.
    Json row;
    if (!brandId.isEmpty())
        row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);

    PrinterSettings settings;
    settings.networkAddress = nonEmpty(rowOrKey(row, "ip", PrinterKeys::networkAddress(brandId)));
    settings.bluetoothAddress = nonEmpty(rowOrKey(row, "mac", PrinterKeys::bluetoothAddress(brandId)));
    settings.copies = rowIntOrKey(row, "copies", PrinterKeys::receiptCopies(brandId), 1) > 1 ? 2 : 1;
    settings.feedLines = qMax(0, rowIntOrKey(row, "feed_lines", PrinterKeys::feedLines(brandId), 2));
    settings.paperSize = rowOrKey(row, "paper_size", PrinterKeys::paperSize(brandId)) ==
                                 QLatin1String("80mm")
                             ? QStringLiteral("80mm")
                             : QStringLiteral("58mm");

    // A store that chose a network printer prints there; the spooler is asked only for the others.
    if (settings.networkAddress)
        co_return settings;

    const std::optional<QString> defaultPrinter = co_await WindowsPrinterService::getWindowsDefaultPrinter();
    const QStringList installed = co_await WindowsPrinterService::getInstalledPrinters();
    const QString saved = rowOrKey(row, "windows_printer_name", PrinterKeys::windowsPrinter(brandId));

    std::optional<QString> chosen;
    if (WindowsPrinterService::_isSavedChoice(saved) && installed.contains(saved))
        chosen = saved;
    else if (defaultPrinter && !defaultPrinter->isEmpty() && installed.contains(*defaultPrinter) &&
             !WindowsPrinterService::_isDocumentWriter(*defaultPrinter))
        // A PDF or XPS writer as the default would take receipts and print nothing.
        chosen = defaultPrinter;
    else
        chosen = co_await WindowsPrinterService::findDefaultPosPrinter(brandId);

    if (chosen && !chosen->isEmpty()) {
        if (!brandId.isEmpty())
            prefs.setString(PrinterKeys::windowsPrinter(brandId), *chosen);
        qDebug().noquote() << "[Printer] Using Windows POS Printer:" << *chosen;
        settings.windowsPrinterName = chosen;
    }
    co_return settings;
}

QString PrinterService::lastRefusal()
{
    return g_lastRefusal;
}

QCoro::Task<bool> PrinterService::printReceipt(Json receipt, QString brandId, bool isReprint)
{
    g_lastRefusal.clear();
    const PrinterSettings settings = co_await _loadPrinterSettings(brandId);
    if (!settings.hasAnyPrinter()) {
        qDebug().noquote() << "[Printer] No printer configured";
        co_return false;
    }
    QByteArray job;
    try {
        job = co_await generateOrderReceipt(receipt, brandId, settings.copies, settings.feedLines,
                                            _isKitchenTicket(receipt), isReprint, std::nullopt, settings.paperSize);
    } catch (const PrintLimitError &error) {
        // Nothing is sent: the chain goes on with the next job.
        qDebug().noquote() << "[Printer] Build receipt failed:" << error.what();
        g_lastRefusal = QString::fromUtf8(error.what());
        co_return false;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] Build receipt failed:" << error.what();
        co_return false;
    }
    co_return co_await _sendBytes(settings, job, QStringLiteral("receipt"));
}

QCoro::Task<bool> PrinterService::_sendBytes(PrinterSettings settings, QByteArray bytes, QString label)
{
    g_lastRefusal.clear();
    // Take the place in the chain before waiting for anything, so jobs leave in the order they came.
    const std::optional<PrintResult> previous = g_tail;
    const PrintResult signal;
    g_tail = signal;
    if (previous)
        co_await previous->wait();

    ++g_sending;
    ChainExit exit{signal};
    exit.value = co_await _sendBytesInternal(settings, bytes, label);
    if (exit.value)
        co_await Scheduler::current().sleep(kHoldAfterPrintMs);
    co_return exit.value;
}

QCoro::Task<bool> PrinterService::_sendBytesInternal(PrinterSettings settings, QByteArray bytes, QString label)
{
    for (const Transport transport : _transportOrder(settings)) {
        switch (transport) {
        case Transport::spooler: {
            const QString name = *settings.windowsPrinterName;
            if (co_await WindowsPrinterService::printRawBytes(name, bytes)) {
                qDebug().noquote() << "[Printer]" << label << "Printed successfully via Windows Direct USB:" << name;
                co_return true;
            }
            qDebug().noquote() << "[Printer]" << label << "Windows Direct USB failed for printer:" << name;
            break;
        }
        case Transport::network:
            try {
                co_await _sendNetworkBytes(*settings.networkAddress, bytes);
                qDebug().noquote() << "[Printer]" << label << "Printed successfully via Wi-Fi:"
                                   << *settings.networkAddress;
                co_return true;
            } catch (const std::exception &error) {
                qDebug().noquote() << "[Printer]" << label << "Wi-Fi failed, trying Bluetooth:" << error.what();
            }
            break;
        case Transport::bluetooth:
            co_return co_await _sendBluetoothBytes(*settings.bluetoothAddress, bytes, label);
        }
    }
    co_return false;
}

} // namespace app
