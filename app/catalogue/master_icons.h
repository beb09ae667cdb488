#pragma once

namespace app::catalogue::MasterIcons {
// Material Icons code points of the master catalogue, its import and the recipe editor.
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t cloudDownload = 0xe2c0;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t checkBox = 0xe834;
inline constexpr char16_t checkBoxBlank = 0xe835;
inline constexpr char16_t radioBlank = 0xe836;
inline constexpr char16_t fastfood = 0xe57a;
inline constexpr char16_t qrScanner = 0xf206;
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t eco = 0xea35;
inline constexpr char16_t inventory2 = 0xe1a1;
inline constexpr char16_t addPhoto = 0xe439;
inline constexpr char16_t chevronRight = 0xe5cc;
} // namespace app::catalogue::MasterIcons
