/*
 * Names glyphs of the icon font by code point, so that a screen can pick an icon by name, as the
 * session prompt does with lock. The constants hold no state and can be used at compile time.
 */
#pragma once

// Material Icons code points of the drawer and the account screens, beside the theme's shared ones.
namespace app::ShellIcons {
// Each value lies in Unicode's private use area (U+E000 to U+F8FF), so it shows its picture only
// when drawn in the icon font, and it fits one char16_t without a surrogate pair. The names are
// kept in alphabetical order.
inline constexpr char16_t addBox = 0xe146;
inline constexpr char16_t barChart = 0xe26b;
inline constexpr char16_t cameraAlt = 0xe3b0;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t createNewFolder = 0xe2cc;
inline constexpr char16_t deleteForever = 0xe92b;
inline constexpr char16_t desktopWindows = 0xe30c;
inline constexpr char16_t exitToApp = 0xe879;
inline constexpr char16_t expandLess = 0xe5ce;
inline constexpr char16_t groupAdd = 0xe7f0;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t inventory2 = 0xe1a1;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t localOffer = 0xe54e;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t logout = 0xe9ba;
inline constexpr char16_t manageAccounts = 0xf02e;
inline constexpr char16_t notifications = 0xe7f4;
inline constexpr char16_t palette = 0xe40a;
inline constexpr char16_t personOutline = 0xe7ff;
inline constexpr char16_t policy = 0xea17;
inline constexpr char16_t restaurantMenu = 0xe561;
inline constexpr char16_t roomService = 0xeb49;
inline constexpr char16_t security = 0xe32a;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t storefront = 0xea12;
inline constexpr char16_t tableRestaurant = 0xeac6;
inline constexpr char16_t verifiedUser = 0xe8e8;
inline constexpr char16_t warningAmber = 0xf083;
} // namespace app::ShellIcons
