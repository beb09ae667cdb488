// Compiled only for Windows; the tests check it with a MinGW cross compiler.
#ifdef _WIN32

#include "app/printing/win32/winspool_printer.h"

#include <windows.h>

#include <mutex>

namespace printing::win32 {

namespace {

// The spooler's entry points, as bound by name.
using OpenPrinterFn = BOOL(WINAPI *)(LPWSTR, HANDLE *, void *);
using ClosePrinterFn = BOOL(WINAPI *)(HANDLE);
using StartDocPrinterFn = DWORD(WINAPI *)(HANDLE, DWORD, BYTE *);
using EndDocPrinterFn = BOOL(WINAPI *)(HANDLE);
using StartPagePrinterFn = BOOL(WINAPI *)(HANDLE);
using EndPagePrinterFn = BOOL(WINAPI *)(HANDLE);
using WritePrinterFn = BOOL(WINAPI *)(HANDLE, void *, DWORD, DWORD *);

// DOC_INFO_1W as the spooler reads it: three pointers.
struct DocInfo1 {
    // The order and types are the layout StartDocPrinterW reads at level 1, so they must not
    // change.
    wchar_t *docName;
    wchar_t *outputFile;
    wchar_t *dataType;
};

struct Spooler {
    HMODULE library = nullptr;
    OpenPrinterFn openPrinter = nullptr;
    ClosePrinterFn closePrinter = nullptr;
    StartDocPrinterFn startDoc = nullptr;
    EndDocPrinterFn endDoc = nullptr;
    StartPagePrinterFn startPage = nullptr;
    EndPagePrinterFn endPage = nullptr;
    WritePrinterFn write = nullptr;
    // Why the last load or bind failed; PrintRawBytes puts it in its error.
    std::string loadError;

    // One null pointer is enough to refuse jobs, since printing relies on all seven.
    bool complete() const
    {
        return openPrinter && closePrinter && startDoc && endDoc && startPage && endPage && write;
    }
};

template <typename Fn>
bool Bind(HMODULE library, const char *name, Fn &slot, std::string &error)
{
    // GetProcAddress returns a generic function pointer; going through void * avoids compiler
    // warnings about casting between unlike function types.
    slot = reinterpret_cast<Fn>(reinterpret_cast<void *>(::GetProcAddress(library, name)));
    if (!slot)
        error = std::string("missing entry point ") + name;
    return slot != nullptr;
}

// Binds the library once it opened; a failed open is tried again on the next job.
Spooler &Bound()
{
    static Spooler spooler;
    static std::mutex lock;
    // Should two threads print at once, the lock lets one load and bind while the other waits.
    std::lock_guard<std::mutex> guard(lock);
    // An opened library is final, even when an entry point was missing: the binding is not
    // repeated and complete() stays false.
    if (spooler.library)
        return spooler;
    spooler.library = ::LoadLibraryW(L"winspool.drv");
    if (!spooler.library) {
        spooler.loadError = "cannot open winspool.drv (error " + std::to_string(::GetLastError()) + ")";
        return spooler;
    }
    std::string &error = spooler.loadError;
    // The chain stops at the first missing name, so loadError names that one and the later slots
    // stay null.
    Bind(spooler.library, "OpenPrinterW", spooler.openPrinter, error) &&
        Bind(spooler.library, "ClosePrinter", spooler.closePrinter, error) &&
        Bind(spooler.library, "StartDocPrinterW", spooler.startDoc, error) &&
        Bind(spooler.library, "EndDocPrinter", spooler.endDoc, error) &&
        Bind(spooler.library, "StartPagePrinter", spooler.startPage, error) &&
        Bind(spooler.library, "EndPagePrinter", spooler.endPage, error) &&
        Bind(spooler.library, "WritePrinter", spooler.write, error);
    return spooler;
}

} // namespace

std::wstring Utf8ToWide(const std::string &text)
{
    if (text.empty())
        return {};
    // The first call only measures. Invalid UTF-8 gives 0 and so an empty string, which
    // PrintRawBytes refuses rather than opening a printer under a garbled name.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

bool PrintRawBytes(const std::string &printerName, const unsigned char *data, std::size_t size, std::string &error)
{
    Spooler &spooler = Bound();
    if (!spooler.complete()) {
        error = "Failed to load winspool.drv: " + spooler.loadError;
        return false;
    }
    std::wstring name = Utf8ToWide(printerName);
    if (name.empty()) {
        error = "OpenPrinterW failed for: " + printerName;
        return false;
    }
    // WritePrinter takes a 32-bit count, so a larger size would be cut by the cast below.
    if (size > 0xFFFFFFFFu) {
        error = "job too large for one write";
        return false;
    }
    HANDLE printer = nullptr;
    if (!spooler.openPrinter(name.data(), &printer, nullptr)) {
        error = "OpenPrinterW failed for: " + printerName;
        return false;
    }
    // Arrays, not literals, because the struct takes non-const pointers. RAW passes the bytes on
    // without driver rendering, and the null output file means the job goes to the printer, not to
    // a file.
    wchar_t docName[] = L"Kelvaro Receipt";
    wchar_t dataType[] = L"RAW";
    DocInfo1 info{docName, nullptr, dataType};
    if (spooler.startDoc(printer, 1, reinterpret_cast<BYTE *>(&info)) == 0) {
        error = "StartDocPrinterW failed";
        spooler.closePrinter(printer);
        return false;
    }
    const bool pageStarted = spooler.startPage(printer) != FALSE;
    DWORD written = 0;
    const BOOL accepted =
        spooler.write(printer, const_cast<unsigned char *>(data), static_cast<DWORD>(size), &written);
    // A short write leaves part of a raster image behind: the job failed.
    const bool whole = accepted && written == static_cast<DWORD>(size);
    // GetLastError is read here, before the closing calls below can replace its value.
    if (!whole)
        error = accepted ? "WritePrinter wrote " + std::to_string(written) + " of " + std::to_string(size) + " bytes"
                         : "WritePrinter failed (error " + std::to_string(::GetLastError()) + ")";
    // A failed write still comes through here, so page, document and handle are closed in reverse
    // order of opening.
    if (pageStarted)
        spooler.endPage(printer);
    spooler.endDoc(printer);
    spooler.closePrinter(printer);
    return whole;
}

} // namespace printing::win32

#endif
