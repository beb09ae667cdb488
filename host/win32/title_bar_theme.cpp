/*
 * Reads the user's light or dark application choice from the registry on every call and applies it
 * to one window's title bar, keeping no state.
 */
#include "host/win32/title_bar_theme.h"

#include <windows.h>
#include <dwmapi.h>

namespace host::win32 {

void ApplyTitleBarTheme(void *window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    // Stored 0 gives TRUE; 1 gives FALSE, which is still sent so that a dark bar turns light
    // again.
    const BOOL dark = light == 0;
    constexpr DWORD kUseImmersiveDarkMode = 20;
    ::DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

} // namespace host::win32
