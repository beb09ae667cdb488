#pragma once

namespace app::StoreIcons {
// Material Icons code points of the store administration screens.
inline constexpr char16_t gridView = 0xe9b0;
inline constexpr char16_t viewList = 0xe8ef;
inline constexpr char16_t event = 0xe878;
inline constexpr char16_t deleteOutline = 0xe872;
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t filterList = 0xe152;
inline constexpr char16_t receipt = 0xe8b0;
inline constexpr char16_t edit = 0xe3c9;
} // namespace app::StoreIcons
