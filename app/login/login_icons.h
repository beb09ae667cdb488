#pragma once

namespace app::LoginIcons {

// Material Icons code points of the login page that the shared list does not carry.
inline constexpr char16_t mailOutline = 0xe0e1;
inline constexpr char16_t lockOutline = 0xe899;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t badge = 0xea67;
inline constexpr char16_t markEmailRead = 0xf18c;

} // namespace app::LoginIcons
