// Every call the host's Qt code (main.cpp, win32_window.cpp) makes into its Windows files, so the link
// needs each of them.
#include "host/platform.h"
#include "host/win32/title_bar_theme.h"

int main(int argc, char **argv)
{
    host::AttachOrOpenConsole();
    host::EnterComApartment();
    const std::vector<std::string> arguments = host::CommandLineArgumentsUtf8(argc, argv);
    const bool dark = host::PrefersDarkApplications();
    host::win32::ApplyTitleBarTheme(nullptr);
    host::WatchStopRequests([] {});
    host::LeaveComApartment();
    return int(arguments.size()) + (dark ? 1 : 0) + int(host::WideToUtf8(L"").size());
}
