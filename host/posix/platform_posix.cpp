#include "host/platform.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace host {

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

bool PrefersDarkApplications()
{
    // GTK desktops name a dark variant as "Theme:dark"; the Qt side falls back to the palette.
    const char *theme = std::getenv("GTK_THEME");
    return theme && std::strstr(theme, ":dark") != nullptr;
}

} // namespace host
