/*
 * Gives names to single glyphs of an icon font as compile-time constants. The values lie in
 * Unicode's Private Use Area (U+E000 to U+F8FF), where characters have no standard meaning, so
 * they must be drawn with the icon font; a text font shows a blank box or an unrelated sign. Each
 * fits one UTF-16 unit, so a single QChar holds it without a surrogate pair.
 */
#pragma once

// Material Icons code points of the sales dashboard.
namespace app::dashboardicons {
inline constexpr char16_t accountBalance = 0xe84f;
inline constexpr char16_t accountBalanceWallet = 0xe850;
inline constexpr char16_t arrowForwardIos = 0xe5e1;
inline constexpr char16_t barChart = 0xe26b;
inline constexpr char16_t calendarToday = 0xe935;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t creditCard = 0xe870;
inline constexpr char16_t dateRange = 0xe916;
inline constexpr char16_t emojiEvents = 0xea65;
inline constexpr char16_t event = 0xe878;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t insights = 0xf092;
inline constexpr char16_t keyboardArrowDown = 0xe313;
inline constexpr char16_t localPizza = 0xe552;
inline constexpr char16_t money = 0xe57d;
inline constexpr char16_t payments = 0xef63;
inline constexpr char16_t people = 0xe7fb;
inline constexpr char16_t percent = 0xeb58;
inline constexpr char16_t qrCodeScanner = 0xf206;
inline constexpr char16_t receipt = 0xe8b0;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t schedule = 0xe8b5;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t showChart = 0xe6e1;
inline constexpr char16_t tableRestaurant = 0xeac6;
// A different glyph from `calendarToday` (0xe935); the two names are not interchangeable.
inline constexpr char16_t today = 0xe8df;
inline constexpr char16_t trendingUp = 0xe8e5;
inline constexpr char16_t undo = 0xe166;
inline constexpr char16_t viewWeek = 0xe8f3;
inline constexpr char16_t calendarMonth = 0xebcc;
inline constexpr char16_t editCalendar = 0xe742;
} // namespace app::dashboardicons
