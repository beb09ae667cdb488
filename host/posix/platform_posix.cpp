#include "host/platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

// The stop signals' pipe: the handler writes a byte to [1], the UI thread reads [0].
int stopPipe[2] = {-1, -1};

extern "C" void writeStopByte(int)
{
    // Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

bool openStopPipe()
{
    if (::pipe(stopPipe) != 0)
        return false;
    for (const int fd : stopPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

void AttachOrOpenConsole()
{
    // A POSIX program always inherits its parent's standard streams.
}

void EnterComApartment() {}
void LeaveComApartment() {}

std::vector<std::string> CommandLineArgumentsUtf8(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return arguments;
}

static bool appendUtf8(std::string &out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return true;
}

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    std::string out;
    const size_t length = std::wcslen(text);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = char32_t(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // UTF-16: join a surrogate pair, refuse a lone half.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
                const char32_t low = char32_t(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (!appendUtf8(out, cp))
            return {};
    }
    return out;
}

void WatchStopRequests(std::function<void()> stop)
{
    if (stopPipe[0] >= 0 || !QCoreApplication::instance() || !openStopPipe())
        return;
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [stop = std::move(stop), asked = false]() mutable {
        char bytes[64];
        while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        // A second request while the first one's close runs changes nothing.
        if (asked)
            return;
        asked = true;
        stop();
    });
    for (const int number : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        // A signal the parent had ignored (a program started in the background with SIGINT ignored) stays so.
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = writeStopByte;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

bool PrefersDarkApplications()
{
    // GTK desktops name a dark variant as "Theme:dark"; the Qt side falls back to the palette.
    const char *theme = std::getenv("GTK_THEME");
    return theme && std::strstr(theme, ":dark") != nullptr;
}

} // namespace host
