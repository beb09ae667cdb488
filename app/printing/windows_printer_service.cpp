/*
 * Sends jobs to the operating system's print spooler through one shared backend object, and picks
 * the printer that receipts should go to. The coroutines that talk to the spooler take their own
 * reference to the backend, run its blocking call on a QtConcurrent worker and turn a standard
 * exception there into false, an empty list or no value. findDefaultPosPrinter chains the list and
 * the default query, reads the stored name and hands the three to _pickPosPrinter, which decides
 * without touching spooler or preferences. The parsing and matching helpers work on plain text.
 */
#include "app/printing/windows_printer_service.h"

#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"

#include <QCoroFuture>
#include <QDebug>
#include <QMutex>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace app {

namespace {

// Guards g_backend, so that replacing the backend and fetching it can't overlap.
QMutex g_backendLock;
std::shared_ptr<WindowsPrinterService::Backend> g_backend;

// The name older releases wrote as their default: it never counts as a store's own choice.
const QString kNoSavedChoice = QStringLiteral("XP-58C");

} // namespace

// A null backend empties the slot, and the next backend() call builds the system's again. Work
// already started holds its own reference and finishes on the backend it began with.
void WindowsPrinterService::setBackend(std::shared_ptr<Backend> backend)
{
    QMutexLocker lock(&g_backendLock);
    g_backend = std::move(backend);
}

// Builds the system backend on first demand while holding the lock, so two first callers can't
// create two. The caller gets a shared copy, which stays valid even if setBackend swaps the slot
// afterwards.
std::shared_ptr<WindowsPrinterService::Backend> WindowsPrinterService::backend()
{
    QMutexLocker lock(&g_backendLock);
    if (!g_backend)
        g_backend = makeSystemSpoolerBackend();
    return g_backend;
}

// The parameters are taken by value because the coroutine's frame must own them after the caller's
// arguments are gone.
QCoro::Task<bool> WindowsPrinterService::printRawBytes(QString printerName, QByteArray bytes)
{
    std::shared_ptr<Backend> spooler = backend();
    struct Outcome {
        bool ok = false;
        QString error;
    };
    // Closures and futures are locals: GCC 12 mishandles temporaries inside a co_await expression.
    const auto work = [spooler, printerName, bytes] {
        Outcome result;
        // An exception leaving the worker would be stored in the future and thrown again at
        // co_await. Caught here, it leaves ok at false and its text becomes the error.
        try {
            result.ok = spooler->printRaw(printerName, bytes, result.error);
        } catch (const std::exception &error) {
            result.error = QString::fromUtf8(error.what());
        }
        return result;
    };
    QFuture<Outcome> running = QtConcurrent::run(work);
    // The coroutine is suspended while the worker runs, so the calling thread's event loop goes on
    // serving the screen.
    const Outcome outcome = co_await running;
    if (outcome.ok)
        qDebug().noquote() << "[WindowsPrinterService] Successfully printed" << bytes.size() << "bytes to"
                           << printerName;
    else
        qDebug().noquote() << "[WindowsPrinterService] printRawBytes failed for" << printerName << "-"
                           << outcome.error;
    co_return outcome.ok;
}

QCoro::Task<QStringList> WindowsPrinterService::getInstalledPrinters()
{
    std::shared_ptr<Backend> spooler = backend();
    const auto work = [spooler] {
        // A thrown error ends as an empty list, so a caller can't tell a failed query from a
        // system without printers.
        try {
            return spooler->installedPrinters();
        } catch (const std::exception &error) {
            qDebug().noquote() << "[WindowsPrinterService] getInstalledPrinters error:" << error.what();
            return QStringList();
        }
    };
    QFuture<QStringList> running = QtConcurrent::run(work);
    const QStringList printers = co_await running;
    co_return printers;
}

QCoro::Task<std::optional<QString>> WindowsPrinterService::getWindowsDefaultPrinter()
{
    std::shared_ptr<Backend> spooler = backend();
    // The return type is spelled out because the two returns, an optional and nullopt, would give
    // the closure no single deduced type.
    const auto work = [spooler]() -> std::optional<QString> {
        try {
            return spooler->defaultPrinter();
        } catch (const std::exception &error) {
            qDebug().noquote() << "[WindowsPrinterService] getWindowsDefaultPrinter error:" << error.what();
            return std::nullopt;
        }
    };
    QFuture<std::optional<QString>> running = QtConcurrent::run(work);
    const std::optional<QString> name = co_await running;
    co_return name;
}

QCoro::Task<std::optional<QString>> WindowsPrinterService::findDefaultPosPrinter(QString brandId)
{
    const QStringList installed = co_await getInstalledPrinters();
    // With nothing installed, neither the default printer nor the preferences are asked for.
    if (installed.isEmpty())
        co_return std::nullopt;
    const std::optional<QString> defaultPrinter = co_await getWindowsDefaultPrinter();
    PreferencesStore &prefs = PreferencesStore::instance();
    // A missing preference becomes an empty text, which _isSavedChoice turns down.
    const QString stored = prefs.getString(PrinterKeys::windowsPrinter(brandId)).value_or(QString());
    const Pick pick = _pickPosPrinter(installed, defaultPrinter, stored);
    // A pick belongs to one store: with no brand id it is used but never written under the bare prefix.
    if (pick.name && pick.remember && !brandId.isEmpty())
        prefs.setString(PrinterKeys::windowsPrinter(brandId), *pick.name);
    co_return pick.name;
}

// ---- pure steps ------------------------------------------------------------------------------------

QStringList WindowsPrinterService::_parsePrinterList(const QString &output)
{
    // A run of line ends counts as one break, so "A\r\n\r\nB" splits into "A" and "B".
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    // Pieces that are blank after trimming, such as the one behind a final line break, are left
    // out.
    QStringList names;
    for (const QString &piece : output.split(lineBreaks))
        if (const QString name = piece.trimmed(); !name.isEmpty())
            names << name;
    return names;
}

std::optional<QString> WindowsPrinterService::_parseDefaultPrinterCsv(const QString &output)
{
    // The header line names the columns and never has "True" in the second one. A name with a comma is
    // cut at it, so such a printer is never reported as the default.
    for (const QString &line : _parsePrinterList(output)) {
        const QStringList pieces = line.split(QLatin1Char(','));
        if (pieces.size() < 2)
            continue;
        // The line "Till","True" splits into two quoted pieces; without their quotes they read
        // Till and True, and Till is returned.
        const QString name = QString(pieces[0]).remove(QLatin1Char('"')).trimmed();
        const QString flag = QString(pieces[1]).remove(QLatin1Char('"')).trimmed();
        if (flag.toLower() == QLatin1String("true") && !name.isEmpty())
            return name;
    }
    return std::nullopt;
}

// Looks for the pieces anywhere in the name and without regard to case, so "Postscript 1" matches
// through "POS". Because the net is this wide, _pickPosPrinter also asks _isDocumentWriter.
bool WindowsPrinterService::_looksLikeReceiptPrinter(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("POS|Receipt|Thermal|58|80|XP|Xprinter|Epson|Star|Citizen"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool WindowsPrinterService::_isSavedChoice(const QString &name)
{
    return !name.trimmed().isEmpty() && name.trimmed() != kNoSavedChoice;
}

// Compares with case, unlike the receipt pattern: "Save as PDF" is recognised, "save as pdf" is
// not.
bool WindowsPrinterService::_isDocumentWriter(const QString &name)
{
    return name.contains(QLatin1String("PDF")) || name.contains(QLatin1String("XPS")) ||
           name.contains(QLatin1String("Fax"));
}

// With "Save as PDF", "Office Laser" and "Thermal A" installed, "Office Laser" as default and
// nothing stored, the default fails the pattern and "Thermal A" is picked and remembered. Had
// "Office Laser" been stored, it would win over "Thermal A".
WindowsPrinterService::Pick WindowsPrinterService::_pickPosPrinter(const QStringList &installed,
                                                                    const std::optional<QString> &defaultPrinter,
                                                                    const QString &stored)
{
    // Gives a Pick without a name, and makes constFirst at the end valid.
    if (installed.isEmpty())
        return {};
    // The default too must be no document writer: "Microsoft XPS Document Writer" matches "XP", and a
    // receipt sent there would count as printed.
    if (defaultPrinter && installed.contains(*defaultPrinter) && _looksLikeReceiptPrinter(*defaultPrinter) &&
        !_isDocumentWriter(*defaultPrinter))
        return {*defaultPrinter, true};
    // The name is in the preferences already, so there is nothing to remember.
    if (const QString saved = stored.trimmed(); _isSavedChoice(saved) && installed.contains(saved))
        return {saved, false};
    for (const QString &name : installed)
        if (_looksLikeReceiptPrinter(name) && !_isDocumentWriter(name))
            return {name, true};
    // This is a fallback and is not remembered: a stored name comes before the pattern search, so
    // it would keep winning over a receipt printer installed later.
    for (const QString &name : installed)
        if (!_isDocumentWriter(name))
            return {name, false};
    // Reached when the whole list consists of document writers.
    return {installed.constFirst(), false};
}

} // namespace app
