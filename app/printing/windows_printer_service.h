#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace app {

// Printers known to the operating system's spooler: the list, the default, a raw job. On Windows that is
// the print spooler (winspool.drv, bound at run time; printer lists from PowerShell); elsewhere CUPS
// serves the same calls (its destinations and default, and a raw job). The spooler's own calls run on a
// worker thread, so a slow spooler never holds the screen. Static members only; call from the UI thread.
class WindowsPrinterService {
public:
    // What the system's spooler offers; each call blocks and runs on a worker thread.
    class Backend {
    public:
        virtual ~Backend() = default;
        // True when the spooler accepted the whole job. `error` says why not.
        virtual bool printRaw(const QString &printerName, const QByteArray &bytes, QString &error) = 0;
        // Installed printers in the spooler's order; empty when there are none or the query failed.
        virtual QStringList installedPrinters() = 0;
        // The default printer, or nothing.
        virtual std::optional<QString> defaultPrinter() = 0;
    };

    // Sends one finished job as a raw document named "Kelvaro Receipt". True only when the spooler took
    // every byte; never throws.
    static QCoro::Task<bool> printRawBytes(QString printerName, QByteArray bytes);
    static QCoro::Task<QStringList> getInstalledPrinters();
    static QCoro::Task<std::optional<QString>> getWindowsDefaultPrinter();
    // A printer for receipts, or nothing when none is installed; may remember its pick under
    // PrinterKeys::windowsPrinter (never for an empty brand id).
    static QCoro::Task<std::optional<QString>> findDefaultPosPrinter(QString brandId);

    // ---- pure steps ------------------------------------------------------------------------------

    // "Get-Printer | Select-Object -ExpandProperty Name": one name a line.
    static QStringList _parsePrinterList(const QString &output);
    // "Get-CimInstance Win32_Printer | Select-Object Name, Default | ConvertTo-Csv": the first name whose
    // Default column is true.
    static std::optional<QString> _parseDefaultPrinterCsv(const QString &output);
    static bool _looksLikeReceiptPrinter(const QString &name);
    // "XP-58C" never counts as a saved choice.
    static bool _isSavedChoice(const QString &name);
    // PDF and XPS writers and fax queues take a job and print nothing.
    static bool _isDocumentWriter(const QString &name);

    struct Pick {
        std::optional<QString> name;
        bool remember = false; // store it under the brand's key
    };
    // The choice among installed printers: the default when it looks like a receipt printer (and is no
    // document writer), else the stored name when still installed, else the first receipt printer, else
    // the first that is no document writer, else the first.
    static Pick _pickPosPrinter(const QStringList &installed, const std::optional<QString> &defaultPrinter,
                                 const QString &stored);

    // The spooler of this system; tests put in a fake. Null restores the system's.
    static void setBackend(std::shared_ptr<Backend> backend);
    static std::shared_ptr<Backend> backend();
};

// The system's spooler back end (CUPS here, winspool on Windows).
std::shared_ptr<WindowsPrinterService::Backend> makeSystemSpoolerBackend();

} // namespace app
