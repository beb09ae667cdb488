/*
 * Gives icon glyphs names, so that widgets can pass an icon around as a plain char16_t and turn it
 * into text only when drawing. The values are fixed at compile time and hold no state. They lie in
 * Unicode's private use area, where a code point has no standard meaning, so the text shows the
 * intended picture only when painted with the icon font.
 */
#pragma once

#include <QChar>
#include <QString>

namespace app::theme {

// Code points of the bundled Material Icons font (the glyphs the shared components and screens use).
// Pass one to IconLabel, IconButton or a component's `icon`; draw with AppFonts::icon().
namespace MaterialIcons {
// The list is sorted by name, not by value. Each value fits in one UTF-16 unit, which char16_t
// parameters and iconText() rely on; a glyph above U+FFFF would need a surrogate pair and a wider
// type.
inline constexpr char16_t accessTime = 0xe192;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t arrowBackIosNew = 0xe2ea;
inline constexpr char16_t badge = 0xea67;
inline constexpr char16_t call = 0xe0b0;
inline constexpr char16_t chat = 0xe0b7;
inline constexpr char16_t chatBubble = 0xe0ca;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t construction = 0xea3c;
inline constexpr char16_t dashboard = 0xe871;
inline constexpr char16_t errorOutline = 0xe001;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t fileDownload = 0xe2c4;
inline constexpr char16_t headsetMic = 0xe311;
inline constexpr char16_t helpOutline = 0xe8fd;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t inventory = 0xe179;
inline constexpr char16_t lockOutline = 0xe899;
inline constexpr char16_t mailOutline = 0xe0e1;
inline constexpr char16_t markEmailRead = 0xf18c;
inline constexpr char16_t menu = 0xe5d2;
inline constexpr char16_t notificationsActive = 0xe7f7;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t phone = 0xe0cd;
inline constexpr char16_t pointOfSale = 0xf17e;
inline constexpr char16_t print = 0xe8ad;
inline constexpr char16_t printDisabled = 0xe9cf;
inline constexpr char16_t receiptLong = 0xef6e;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t restaurantMenu = 0xe561;
inline constexpr char16_t router = 0xe328;
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t schedule = 0xe8b5;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t shoppingCart = 0xe8cc;
inline constexpr char16_t storefront = 0xea12;
inline constexpr char16_t supportAgent = 0xf0e2;
inline constexpr char16_t systemUpdate = 0xe62a;
inline constexpr char16_t terminal = 0xeb8e;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t usb = 0xe1e0;
inline constexpr char16_t verified = 0xef76;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t wifi = 0xe63e;
} // namespace MaterialIcons

// Wraps the code point in a QChar to build a string of exactly one character, for calls that take
// a QString. For example, iconText(MaterialIcons::add) holds the single unit 0xe145. The string
// carries no font, so the caller has to set the icon font itself.
inline QString iconText(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

} // namespace app::theme
