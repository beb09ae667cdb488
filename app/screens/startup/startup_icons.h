#pragma once

namespace app::StartupIcons {

// Material Icons code points of the start-up screens that the shared list does not carry.
inline constexpr char16_t construction = 0xea3c;
inline constexpr char16_t systemUpdate = 0xe62a;
inline constexpr char16_t fileDownload = 0xe2c4;
inline constexpr char16_t cloudOff = 0xe2c1;

} // namespace app::StartupIcons
