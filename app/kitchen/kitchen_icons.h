#pragma once

// Material Icons code points of the kitchen display.
namespace app::kitchenicons {
inline constexpr char16_t cancel = 0xe5c9;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t hourglassTop = 0xea5b;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t print = 0xe8ad;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t roomService = 0xeb49;
inline constexpr char16_t undo = 0xe166;
} // namespace app::kitchenicons
