/*
 * Gives icon glyphs as single char16_t values in the private use area, so a caller can turn one
 * into text with QString(QChar(...)). The text has to be drawn in the Material Icons font; another
 * font shows a missing or unrelated glyph.
 */
#pragma once

namespace app::ThemeIcons {
// Material Icons code points of the storefront theme screens.
inline constexpr char16_t palette = 0xe40a;
inline constexpr char16_t filterList = 0xe152;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t gridView = 0xe9b0;
inline constexpr char16_t touchApp = 0xe913;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t imageNotSupported = 0xf116;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t bolt = 0xea0b;
inline constexpr char16_t phoneIphone = 0xe325;
inline constexpr char16_t tabletMac = 0xe331;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t check = 0xe5ca;
} // namespace app::ThemeIcons
