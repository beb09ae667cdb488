// The spooler on Windows: printer lists from PowerShell, raw jobs through winspool (win32/).
#ifdef _WIN32

#include "app/printing/win32/winspool_printer.h"
#include "app/printing/windows_printer_service.h"

#include <QProcess>

namespace app {

namespace {

// Applied to the start and to the finish separately, so one query can block its thread for about
// 30 seconds.
constexpr int kPowerShellTimeoutMs = 15000;

// PowerShell's output, or nothing when it did not start, did not end in time or ended with an error.
std::optional<QString> runPowerShell(const QString &command)
{
    QProcess process;
    // Without the profile, no user script adds output that would be parsed as printer names;
    // non-interactive, no prompt sits waiting for an answer until the timeout.
    process.start(QStringLiteral("powershell"),
                  {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"), command});
    if (!process.waitForStarted(kPowerShellTimeoutMs) || !process.waitForFinished(kPowerShellTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(process.errorString().toStdString());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Keeps no state: each list query starts its own PowerShell process, while a job goes straight to
// winspool inside this one.
class WinspoolBackend final : public WindowsPrinterService::Backend {
public:
    bool printRaw(const QString &printerName, const QByteArray &bytes, QString &error) override
    {
        std::string reason;
        const bool ok = printing::win32::PrintRawBytes(printerName.toStdString(),
                                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                       std::size_t(bytes.size()), reason);
        // Copied on success too, which clears an earlier message when the reason stayed empty.
        error = QString::fromStdString(reason);
        return ok;
    }

    QStringList installedPrinters() override
    {
        const std::optional<QString> output =
            runPowerShell(QStringLiteral("Get-Printer | Select-Object -ExpandProperty Name"));
        return output ? WindowsPrinterService::_parsePrinterList(*output) : QStringList();
    }

    std::optional<QString> defaultPrinter() override
    {
        // CSV keeps a printer's default flag on the same row as its name, and its quoted fields
        // let a name hold a comma.
        const std::optional<QString> output = runPowerShell(
            QStringLiteral("Get-CimInstance Win32_Printer | Select-Object Name, Default | ConvertTo-Csv -NoTypeInformation"));
        return output ? WindowsPrinterService::_parseDefaultPrinterCsv(*output) : std::nullopt;
    }
};

} // namespace

// The CUPS file defines the same function for other systems; the _WIN32 guards let only one
// definition into a build.
std::shared_ptr<WindowsPrinterService::Backend> makeSystemSpoolerBackend()
{
    return std::make_shared<WinspoolBackend>();
}

} // namespace app

#endif
