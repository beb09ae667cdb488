#pragma once

// The host's operating-system steps. Windows has its own versions in win32/, other systems in posix/.

#include <string>
#include <vector>

namespace host {

// Attaches to the parent's console, or opens one when a debugger runs the program.
void AttachOrOpenConsole();

// Enters the UI thread's COM apartment; a no-op where there is no COM.
void EnterComApartment();
void LeaveComApartment();

// The arguments after the program name, as UTF-8.
std::vector<std::string> CommandLineArgumentsUtf8(int argc, char **argv);

// Strict conversion: a null or invalid text (an unpaired surrogate) gives "".
std::string WideToUtf8(const wchar_t *text);

// True when the user chose dark applications; false when that cannot be read.
bool PrefersDarkApplications();

} // namespace host
