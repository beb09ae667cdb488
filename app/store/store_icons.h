/*
 * Names Material Icons glyphs as single UTF-16 units, so a screen can turn one into text with
 * QString(QChar(icon)). The values lie in Unicode's private use area, between 0xe034 and 0xef6b,
 * and so show a picture only in a font that defines them. A new entry must fit one char16_t, as
 * these do.
 */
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
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t personRemove = 0xef66;
inline constexpr char16_t collections = 0xe3b6;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t photoCamera = 0xe412;
inline constexpr char16_t addPhoto = 0xe439;
inline constexpr char16_t playArrow = 0xe037;
inline constexpr char16_t pause = 0xe034;
inline constexpr char16_t volumeUp = 0xe050;
inline constexpr char16_t notificationsActive = 0xe7f7;
inline constexpr char16_t musicNote = 0xe405;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t qrCode = 0xef6b;
inline constexpr char16_t print = 0xe8ad;
} // namespace app::StoreIcons
