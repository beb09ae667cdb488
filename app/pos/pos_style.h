/*
 * Gives the sales screen one place for its colours and icon glyphs, so that widgets refer to them
 * by name instead of repeating numbers. Painting code takes a colour straight from PosColors, and
 * turns a PosIcons value into a one-character string that it draws with the icon font. The values
 * are constants and hold no state.
 */
#pragma once

#include <QColor>

// The sales screen's own colours and icon glyphs, on top of the shared palette (theme::AppColors).
namespace app::pos {

// The three bytes are red, green and blue, and alpha is left at its default of fully opaque;
// orange, for instance, is 249, 115, 22. The members are inline, so each source file that includes
// this header shares one definition.
struct PosColors {
    static inline const QColor orange{0xF9, 0x73, 0x16};
    static inline const QColor orangeDeep{0xEA, 0x58, 0x0C};
    static inline const QColor orangeLight{0xFE, 0xD7, 0xAA};
    static inline const QColor orangePale{0xFF, 0xF7, 0xED};
    static inline const QColor rose{0xF4, 0x3F, 0x5E};
    static inline const QColor rosePale{0xFF, 0xE4, 0xE6};
    static inline const QColor red{0xDC, 0x26, 0x26};
    static inline const QColor redPale{0xFE, 0xF2, 0xF2};
    static inline const QColor redBorder{0xFC, 0xA5, 0xA5};
    static inline const QColor green{0x15, 0x80, 0x3D};
    static inline const QColor greenPale{0xDC, 0xFC, 0xE7};
    static inline const QColor amber{0xD9, 0x77, 0x06};
    static inline const QColor amberPale{0xFE, 0xF3, 0xC7};
    static inline const QColor blue{0x25, 0x63, 0xEB};
    static inline const QColor bluePale{0xDB, 0xEA, 0xFE};
    static inline const QColor slate{0x64, 0x74, 0x8B};
    static inline const QColor stone{0x78, 0x71, 0x6C};
    static inline const QColor stoneLight{0xD6, 0xD3, 0xD1};
    static inline const QColor stonePale{0xF5, 0xF5, 0xF4};
    static inline const QColor ink{0x1C, 0x19, 0x17};
    static inline const QColor grey{0x9C, 0xA3, 0xAF};
    static inline const QColor greyPale{0xF3, 0xF4, 0xF6};
    static inline const QColor sheet{0xFA, 0xF9, 0xF6};
    static inline const QColor page{0xFD, 0xFD, 0xFD};
    // The two notice colours repeat the values of green and red above but are not linked to them:
    // changing green alone leaves the success notice as it was.
    static inline const QColor noticeSuccess{0x15, 0x80, 0x3D};
    static inline const QColor noticeError{0xDC, 0x26, 0x26};
};

namespace PosIcons {
// The codes lie in Unicode's private use area, where only the icon font gives them a shape; text
// drawn in an ordinary font would not show the icon. Each fits in a single char16_t, which the
// QString(QChar(glyph)) calls rely on. A code above 0xffff would need two units and could not be
// stored here.
inline constexpr char16_t addCircle = 0xe148;
inline constexpr char16_t arrowForward = 0xe5c8;
inline constexpr char16_t block = 0xe14b;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t callMerge = 0xe0b3;
inline constexpr char16_t camera = 0xe412;
inline constexpr char16_t cancel = 0xe5c9;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checklist = 0xe6b1;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t code = 0xe86f;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t fire = 0xef55;
inline constexpr char16_t gridView = 0xe9b0;
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t menu = 0xe5d2;
inline constexpr char16_t note = 0xf1fc;
inline constexpr char16_t pause = 0xe034;
inline constexpr char16_t playArrow = 0xe037;
inline constexpr char16_t print = 0xe8ad;
inline constexpr char16_t qrCode = 0xef6b;
inline constexpr char16_t qrScanner = 0xf206;
inline constexpr char16_t receipt = 0xe8b0;
inline constexpr char16_t receiptLong = 0xef6e;
inline constexpr char16_t remove = 0xe15b;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t scanner = 0xe329;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t swap = 0xe8d4;
inline constexpr char16_t table = 0xeac6;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t usb = 0xe1e0;
inline constexpr char16_t wallet = 0xe850;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t errorOutline = 0xe001;
inline constexpr char16_t hourglassTop = 0xea5b;
inline constexpr char16_t moreVert = 0xe5d4;
} // namespace PosIcons

} // namespace app::pos
