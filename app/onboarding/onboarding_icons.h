/*
 * Gives each wizard icon a name for its single UTF-16 unit, so a QChar of it is a complete
 * one-character text; it shows as the icon only when drawn in the Material Icons font.
 */
#pragma once

namespace app::OnboardingIcons {
// Material Icons code points of the onboarding wizard.
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t arrowForward = 0xe5c8;
inline constexpr char16_t rocketLaunch = 0xeb9b;
inline constexpr char16_t storefront = 0xea12;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t remove = 0xe15b;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t restaurantMenu = 0xe561;
inline constexpr char16_t tableRestaurant = 0xeac6;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t removeCircle = 0xe15c;
} // namespace app::OnboardingIcons
