// The spooler on systems with CUPS: its destinations are the installed printers, its default destination
// the default printer, and a job is one raw document. Every call opens its own connection to the
// scheduler named by CUPS_SERVER (or the system's), with a time limit, so it is safe on any worker thread.
//
// The CUPS library is loaded on the first call, not with the app: it brings some twenty libraries (TLS,
// Kerberos, Avahi) whose loading was a sixth of the time to the first frame.
#ifndef _WIN32

#include "app/printing/windows_printer_service.h"

#include <QLibrary>

#include <cups/cups.h>

#include <memory>

namespace app {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr char kDocumentName[] = "Kelvaro Receipt";

// The functions this file calls, resolved once per process; all null when the library is missing.
struct Cups {
#define PLATTERA_CUPS_FUNCTIONS(X)                                                                            \
    X(cupsSetServer) X(cupsServer) X(ippPort) X(cupsEncryption) X(httpConnect2) X(httpClose)                    \
    X(cupsLastErrorString) X(cupsCreateJob) X(cupsStartDocument) X(cupsCancelJob2) X(cupsWriteRequestData)      \
    X(cupsFinishDocument) X(cupsGetDests2) X(cupsFreeDests)
#define PLATTERA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    PLATTERA_CUPS_FUNCTIONS(PLATTERA_CUPS_POINTER)
#undef PLATTERA_CUPS_POINTER
    bool loaded = false;

    static const Cups &get()
    {
        static const Cups cups = load();
        return cups;
    }

private:
    static Cups load()
    {
        QLibrary library(QStringLiteral("cups"), 2);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        Cups cups;
        if (!library.load())
            return cups;
        bool all = true;
#define PLATTERA_CUPS_RESOLVE(name)                                                                           \
    cups.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                                 \
    all = all && cups.name;
        PLATTERA_CUPS_FUNCTIONS(PLATTERA_CUPS_RESOLVE)
#undef PLATTERA_CUPS_RESOLVE
        if (!all)
            return Cups();
        cups.loaded = true;
        return cups;
    }
};

struct HttpCloser {
    void operator()(http_t *http) const { Cups::get().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

Connection connectToScheduler(QString &error)
{
    const Cups &cups = Cups::get();
    if (!cups.loaded) {
        error = QStringLiteral("the print system (CUPS) is not installed");
        return nullptr;
    }
    // Read the server name afresh: the scheduler may have been named after this thread last asked.
    cups.cupsSetServer(nullptr);
    int cancel = 0;
    http_t *http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(),
                                     1, kConnectTimeoutMs, &cancel);
    if (!http)
        error = QStringLiteral("no print scheduler at ") + QString::fromUtf8(cups.cupsServer());
    return Connection(http);
}

QString lastError()
{
    return QString::fromUtf8(Cups::get().cupsLastErrorString());
}

class CupsBackend final : public WindowsPrinterService::Backend {
public:
    bool printRaw(const QString &printerName, const QByteArray &bytes, QString &error) override
    {
        Connection http = connectToScheduler(error);
        if (!http)
            return false;
        const Cups &cups = Cups::get();
        const QByteArray name = printerName.toUtf8();
        const int job = cups.cupsCreateJob(http.get(), name.constData(), kDocumentName, 0, nullptr);
        if (job <= 0) {
            error = QStringLiteral("the spooler refused the document: ") + lastError();
            return false;
        }
        if (cups.cupsStartDocument(http.get(), name.constData(), job, kDocumentName, CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            error = QStringLiteral("the spooler refused the document: ") + lastError();
            cups.cupsCancelJob2(http.get(), name.constData(), job, 0);
            return false;
        }
        // The job counts only when every byte went in; anything short cancels it.
        const bool written = bytes.isEmpty() || cups.cupsWriteRequestData(http.get(), bytes.constData(),
                                                                           size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
        const ipp_status_t finished = cups.cupsFinishDocument(http.get(), name.constData());
        if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
            error = QStringLiteral("the spooler did not take the whole job: ") + lastError();
            cups.cupsCancelJob2(http.get(), name.constData(), job, 0);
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
        const Cups &cups = Cups::get();
        cups_dest_t *dests = nullptr;
        const int count = cups.cupsGetDests2(http.get(), &dests);
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance) // instances are option sets of one queue, not printers
                visit(dests[i]);
        cups.cupsFreeDests(count, dests);
    }
};

} // namespace

std::shared_ptr<WindowsPrinterService::Backend> makeSystemSpoolerBackend()
{
    return std::make_shared<CupsBackend>();
}

} // namespace app

#endif
