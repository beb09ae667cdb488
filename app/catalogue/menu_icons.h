/*
 * Names the glyphs as single UTF-16 units, so one constant fits in a QChar and makes a
 * one-character button text or label. The values lie in Unicode's private use area, where
 * characters have no standard shape: they must be drawn with the Material Icons font, and another
 * font shows a blank or a box. `deleteIcon` carries its suffix because `delete` is a C++ keyword.
 */
#pragma once

// Material Icons code points of the menu screen and the product form.
namespace app::catalogue::MenuIcons {
inline constexpr char16_t fastfood = 0xe57a;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t gridView = 0xe9b0;
inline constexpr char16_t viewAgenda = 0xe8e9;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t circleOutline = 0xe836;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t expandLess = 0xe5ce;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t category = 0xe574;
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t restaurantMenu = 0xe561;
inline constexpr char16_t addPhoto = 0xe439;
inline constexpr char16_t tuneOptions = 0xe8b8;
inline constexpr char16_t egg = 0xeacc;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t menuBook = 0xea19;
inline constexpr char16_t receiptLong = 0xef6e;
inline constexpr char16_t eco = 0xea35;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t chevronRight = 0xe5cc;
} // namespace app::catalogue::MenuIcons
