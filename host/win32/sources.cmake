# The Windows host's own files, in one list: host/CMakeLists.txt builds them into platteraapp on Windows,
# and tests/host links them with MinGW, so a file left out here fails on every machine.
set(PLATTERA_HOST_WIN32_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/platform_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/title_bar_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/title_bar_theme.h)
# Import libraries of the calls in them: COM, the command line, the registry, the title bar.
set(PLATTERA_HOST_WIN32_LIBRARIES ole32 shell32 advapi32 dwmapi)
# The icon (101), the DPI-aware manifest and the version block, compiled into the executable.
set(PLATTERA_HOST_WIN32_RESOURCE ${CMAKE_CURRENT_LIST_DIR}/runner.rc)
