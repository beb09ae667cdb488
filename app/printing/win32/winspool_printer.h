#pragma once

// Raw jobs through the Windows print spooler, in plain C++ on the Win32 API (no Qt types), so a MinGW
// cross compiler can check it on any system.

#include <cstddef>
#include <string>

namespace printing::win32 {

// Sends `size` bytes to the installed printer `printerName` (UTF-8) as one RAW document named
// "Kelvaro Receipt". winspool.drv is bound by name on first use. True only when the spooler accepted every
// byte; otherwise `error` says why. Never throws.
bool PrintRawBytes(const std::string &printerName, const unsigned char *data, std::size_t size, std::string &error);

// Strict UTF-8 to UTF-16; an invalid text gives "".
std::wstring Utf8ToWide(const std::string &text);

} // namespace printing::win32
