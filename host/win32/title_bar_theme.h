#pragma once

namespace host::win32 {

// Sets DWM attribute 20 (immersive dark mode) from "AppsUseLightTheme"; leaves the bar alone when unreadable.
// The handle is a HWND, kept as void* so the header needs no windows.h.
void ApplyTitleBarTheme(void *window);

} // namespace host::win32
