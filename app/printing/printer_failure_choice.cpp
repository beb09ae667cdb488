/*
 * Reads the printer setup for the failure dialog and stores the choice made there. load combines
 * the store's settings row with the preferences, then picks the spooler printer to preselect. save
 * checks the choice first, then writes the preferences and last the database row; a returned text
 * means it stopped at the check.
 */
#include "app/printing/printer_failure_choice.h"

#include "app/core/contact_rules.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"
#include "app/printing/receipt_settings_rules.h"
#include "app/data/database_helper.h"
#include "app/printing/windows_printer_service.h"

#include <QDebug>

namespace app {

using ReceiptSettingsRules::rowOrKey;

QCoro::Task<PrinterFailureChoice::Loaded> PrinterFailureChoice::load(QString brandId)
{
    PreferencesStore &prefs = PreferencesStore::instance();
    Loaded loaded;
    Json row;
    // With no brand, or when the read throws, the row stays null and the lookups below go on with
    // it.
    if (!brandId.isEmpty()) {
        try {
            row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Printer] printer settings unreadable:" << error.what();
        }
    }
    loaded.networkAddress = rowOrKey(row, "ip", PrinterKeys::networkAddress(brandId));
    loaded.windowsPrinter = rowOrKey(row, "windows_printer_name", PrinterKeys::windowsPrinter(brandId));
    bool ok = false;
    const int fromRow = jsonText(row, "copies").trimmed().toInt(&ok);
    // A row text of " 2 " gives 2; a text that is no whole number falls back to the preference,
    // and to 1 when that is unset.
    loaded.copies = ok ? fromRow : int(prefs.getInt(PrinterKeys::receiptCopies(brandId)).value_or(1));

    loaded.installedPrinters = co_await WindowsPrinterService::getInstalledPrinters();
    // A saved printer is preselected only while it is still installed; otherwise the printer
    // service is asked for a default.
    if (WindowsPrinterService::_isSavedChoice(loaded.windowsPrinter) &&
        loaded.installedPrinters.contains(loaded.windowsPrinter))
        loaded.chosenWindowsPrinter = loaded.windowsPrinter;
    else
        loaded.chosenWindowsPrinter = co_await WindowsPrinterService::findDefaultPosPrinter(brandId);
    co_return loaded;
}

QCoro::Task<std::optional<QString>> PrinterFailureChoice::save(QString brandId, QString mode, QString address,
                                                               std::optional<QString> windowsPrinter, int copies)
{
    const bool wifi = mode == QLatin1String("wifi");
    const QString ip = wifi ? address.trimmed() : QString();
    // Input of the other mode is dropped here: "wifi" ignores a selected printer, "usb" an address
    // still standing in the field.
    const QString printer = wifi ? QString() : windowsPrinter.value_or(QString()).trimmed();
    // An address that is none would fail every later job.
    if (wifi)
        if (std::optional<QString> problem = printerAddressProblem(ip))
            co_return problem;
    if (!wifi && printer.isEmpty())
        co_return QStringLiteral("กรุณาเลือกเครื่องพิมพ์ USB");

    PreferencesStore &prefs = PreferencesStore::instance();
    if (!ip.isEmpty())
        prefs.setString(PrinterKeys::networkAddress(brandId), ip);
    else
        prefs.remove(PrinterKeys::networkAddress(brandId));
    // Neither mode prints over Bluetooth, so this key goes in both cases.
    prefs.remove(PrinterKeys::bluetoothAddress(brandId));
    if (!printer.isEmpty())
        prefs.setString(PrinterKeys::windowsPrinter(brandId), printer);
    // The choice carries no paper size, so the stored one is passed on to the row, or 58mm when
    // there is none.
    QString paper = prefs.getString(PrinterKeys::paperSize(brandId)).value_or(QString());
    if (paper.isEmpty())
        paper = QStringLiteral("58mm");
    const std::optional<QString> rowPrinter = printer;
    const std::optional<QString> rowPaper = paper;
    co_await DatabaseHelper::instance().savePrinterSettings(brandId, copies, ip, QString(), rowPrinter, rowPaper);
    co_return std::nullopt;
}

} // namespace app
