#pragma once

// The host's operating-system steps. Windows has its own versions in win32/, other systems in posix/.

#include <functional>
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

// `stop` runs once, on the UI thread's event loop, when the system asks the program to end (SIGTERM from a
// shutdown or a service manager, SIGINT from Ctrl+C) instead of the program ending where it stands; later
// requests are ignored. Call once the application object exists. A no-op on Windows.
void WatchStopRequests(std::function<void()> stop);

} // namespace host
