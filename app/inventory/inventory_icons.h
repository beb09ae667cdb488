/*
 * Gives names to the single-glyph codes that the stock and ingredient widgets pass to icon labels
 * and cards, so that a screen picks its icon by name rather than by number.
 */
#pragma once

// Material Icons code points of the stock and ingredient screens (beside the theme's shared ones).
namespace app::inventory_icons {

// Each value lies in Unicode's private use area (U+E000 to U+F8FF), so it shows the intended glyph
// only in the icon font. A char16_t holds one UTF-16 unit, so a code above U+FFFF would not fit
// here.
inline constexpr char16_t eco = 0xea35;
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t qrCodeScanner = 0xf206;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t inventory2 = 0xe1a1;
inline constexpr char16_t listAlt = 0xe0ee;
inline constexpr char16_t analytics = 0xef3e;
inline constexpr char16_t arrowIn = 0xe0b5;  // call_received: down-left
inline constexpr char16_t arrowOut = 0xe0b2; // call_made: up-right
inline constexpr char16_t arrowForwardIos = 0xe5e1;
inline constexpr char16_t barChart = 0xe26b;
inline constexpr char16_t cancel = 0xe5c9;
inline constexpr char16_t photoCamera = 0xe412;
inline constexpr char16_t factCheck = 0xf0c5;
inline constexpr char16_t keyboardArrowDown = 0xe313;
inline constexpr char16_t keyboardArrowUp = 0xe316;
inline constexpr char16_t clear = 0xe14c;
inline constexpr char16_t list = 0xe896;
inline constexpr char16_t moveToInbox = 0xe168;
inline constexpr char16_t qrCode = 0xef6b;
inline constexpr char16_t editNote = 0xe745;
inline constexpr char16_t category = 0xe574;
inline constexpr char16_t trendingDown = 0xe8e3;

} // namespace app::inventory_icons
