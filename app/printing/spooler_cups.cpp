// The spooler on systems with CUPS: its destinations are the installed printers, its default destination
// the default printer, and a job is one raw document. Every call opens its own connection to the
// scheduler named by CUPS_SERVER (or the system's), with a time limit, so it is safe on any worker thread.
#ifndef _WIN32

#include "app/printing/windows_printer_service.h"

#include <cups/cups.h>

#include <memory>

namespace app {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr char kDocumentName[] = "Kelvaro Receipt";

struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

Connection connectToScheduler(QString &error)
{
    // Read the server name afresh: the scheduler may have been named after this thread last asked.
    cupsSetServer(nullptr);
    int cancel = 0;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, &cancel);
    if (!http)
        error = QStringLiteral("no print scheduler at ") + QString::fromUtf8(cupsServer());
    return Connection(http);
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

class CupsBackend final : public WindowsPrinterService::Backend {
public:
    bool printRaw(const QString &printerName, const QByteArray &bytes, QString &error) override
    {
        Connection http = connectToScheduler(error);
        if (!http)
            return false;
        const QByteArray name = printerName.toUtf8();
        const int job = cupsCreateJob(http.get(), name.constData(), kDocumentName, 0, nullptr);
        if (job <= 0) {
            error = QStringLiteral("the spooler refused the document: ") + lastError();
            return false;
        }
        if (cupsStartDocument(http.get(), name.constData(), job, kDocumentName, CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            error = QStringLiteral("the spooler refused the document: ") + lastError();
            cupsCancelJob2(http.get(), name.constData(), job, 0);
            return false;
        }
        // The job counts only when every byte went in; anything short cancels it.
        const bool written = bytes.isEmpty() || cupsWriteRequestData(http.get(), bytes.constData(),
                                                                      size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
        const ipp_status_t finished = cupsFinishDocument(http.get(), name.constData());
        if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
            error = QStringLiteral("the spooler did not take the whole job: ") + lastError();
            cupsCancelJob2(http.get(), name.constData(), job, 0);
            return false;
        }
        return true;
    }

    QStringList installedPrinters() override
    {
        QStringList names;
        forEachDestination([&names](const cups_dest_t &dest) { names << QString::fromUtf8(dest.name); });
        return names;
    }

    std::optional<QString> defaultPrinter() override
    {
        std::optional<QString> name;
        forEachDestination([&name](const cups_dest_t &dest) {
            if (dest.is_default && !name)
                name = QString::fromUtf8(dest.name);
        });
        return name;
    }

private:
    template <typename Visit>
    void forEachDestination(Visit visit)
    {
        QString error;
        Connection http = connectToScheduler(error);
        if (!http)
            return;
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(http.get(), &dests);
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance) // instances are option sets of one queue, not printers
                visit(dests[i]);
        cupsFreeDests(count, dests);
    }
};

} // namespace

std::shared_ptr<WindowsPrinterService::Backend> makeSystemSpoolerBackend()
{
    return std::make_shared<CupsBackend>();
}

} // namespace app

#endif
