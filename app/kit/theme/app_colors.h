/*
 * Defines the fixed colours shared by painted widgets and the application style sheet, with
 * helpers that make translucent variants. As inline static constants they exist once in the
 * program, however many sources include the header. Painting code uses the QColor values directly,
 * while the style sheet turns them into text with name(), which writes only red, green and blue,
 * so translucent colours need another form there.
 */
#pragma once

#include <QColor>

namespace app::theme {

// The palette every screen draws from. Components take their colours from here, never from literals.
struct AppColors {
    // Brand
    static inline const QColor brand{0x70, 0xC5, 0x6B};
    static inline const QColor brandDark{0x4E, 0xA8, 0x49};
    // Serves as the pressed background of primary buttons and as the text colour of chips and
    // ghost buttons, so a change must stay readable in both roles.
    static inline const QColor brandDeep{0x2F, 0x7D, 0x32};
    static inline const QColor brandLight{0xEA, 0xF7, 0xE9};
    static inline const QColor brandSoft{0xD5, 0xEF, 0xD3};

    // Surfaces
    static inline const QColor background{0xF5, 0xF7, 0xF4};
    static inline const QColor surface{0xFF, 0xFF, 0xFF};
    static inline const QColor surfaceMuted{0xF8, 0xFA, 0xFC};
    // Besides outlines, this fills disabled buttons and draws the numbers of disabled calendar
    // days.
    static inline const QColor border{0xE2, 0xE8, 0xF0};
    static inline const QColor divider{0xEE, 0xF2, 0xF6};
    static inline const QColor darkTile{0x1E, 0x29, 0x3B};
    static inline const QColor darkTilePressed{0x33, 0x41, 0x55};

    // Text
    static inline const QColor textPrimary{0x0F, 0x17, 0x2A};
    static inline const QColor textSecondary{0x64, 0x74, 0x8B};
    static inline const QColor textMuted{0x94, 0xA3, 0xB8};
    // Equal to surface but separate, so text on filled areas can change without changing panels.
    // The calendar also uses it on its dark discs.
    static inline const QColor textOnBrand{0xFF, 0xFF, 0xFF};

    // States
    static inline const QColor success{0x15, 0x80, 0x3D};
    // The pressed danger button derives its colour from this one, so it follows a change here.
    static inline const QColor error{0xDC, 0x26, 0x26};
    static inline const QColor warning{0xD9, 0x77, 0x06};
    static inline const QColor info{0x25, 0x63, 0xEB};
    static inline const QColor emerald{0x10, 0xB9, 0x81};
    static inline const QColor indigo{0x63, 0x66, 0xF1};

    // Third parties and art
    static inline const QColor lineGreen{0x06, 0xC7, 0x55};
    static inline const QColor sunshine{0xFA, 0xCC, 0x15};
    // Opaque as it stands, so a soft shadow needs withAlpha(). It repeats the channels of
    // textPrimary but is not linked to it.
    static inline const QColor shadow{0x0F, 0x17, 0x2A};
    // The dim layer behind dialogs and sheets (0x990F172A).
    static inline const QColor barrier{0x0F, 0x17, 0x2A, 0x99};

    // Tints and accents of single screens
    static inline const QColor errorPale{0xFE, 0xF2, 0xF2};
    static inline const QColor errorBorder{0xFC, 0xA5, 0xA5};
    static inline const QColor red{0xEF, 0x44, 0x44};
    static inline const QColor errorLight{0xF8, 0x71, 0x71};
    static inline const QColor successPale{0xF0, 0xFD, 0xF4};
    static inline const QColor successLight{0xDC, 0xFC, 0xE7};
    static inline const QColor successBorder{0xBB, 0xF7, 0xD0};
    static inline const QColor green{0x22, 0xC5, 0x5E};
    static inline const QColor greenDeep{0x16, 0xA3, 0x4A};
    static inline const QColor emeraldPale{0xEC, 0xFD, 0xF5};
    static inline const QColor emeraldSoft{0xA7, 0xF3, 0xD0};
    static inline const QColor skyPale{0xE0, 0xF2, 0xFE};
    static inline const QColor amber{0xF5, 0x9E, 0x0B};
    static inline const QColor amberLight{0xFB, 0xBF, 0x24};
    static inline const QColor amberSoft{0xFE, 0xF3, 0xC7};
    static inline const QColor amberPale{0xFF, 0xFB, 0xEB};
    static inline const QColor orangeSoft{0xFF, 0xED, 0xD5};
    static inline const QColor orangeDeep{0xC2, 0x41, 0x0C};
    static inline const QColor purple{0x93, 0x33, 0xEA};
    static inline const QColor pink{0xF4, 0x72, 0xB6};
    static inline const QColor slateLight{0xF1, 0xF5, 0xF9};
    static inline const QColor slateBorder{0xCB, 0xD5, 0xE1};
    static inline const QColor slateMid{0x47, 0x55, 0x69};
    static inline const QColor slateDark{0x33, 0x41, 0x55};
    static inline const QColor orange{0xF9, 0x73, 0x16};
    static inline const QColor rose{0xE1, 0x1D, 0x48};
    static inline const QColor violet{0x7C, 0x3A, 0xED};
    static inline const QColor ink{0x1C, 0x19, 0x17};
    static inline const QColor warmGrey{0xF0, 0xEE, 0xEB};
    static inline const QColor paperBorder{0xC7, 0xC2, 0xBE};

    // The phone frame of the theme preview
    static inline const QColor phoneBody{0x11, 0x11, 0x14};
    static inline const QColor phoneEdge{0x52, 0x52, 0x5B};
    static inline const QColor phoneButton{0x3F, 0x3F, 0x46};
    static inline const QColor phoneLens{0x1F, 0x2A, 0x44};
    static inline const QColor phoneScreenEmpty{0xE5, 0xE7, 0xEB};

    // Plain black and white at an alpha (0..255): shadows, masks, veils and the dim layers of sheets.
    static QColor black(int alpha) { return QColor(0, 0, 0, alpha); }
    // Takes alpha as an integer, unlike withAlpha(): white(51) matches withAlpha(surface, 0.2),
    // since 0.2 * 255 = 51. A value outside 0..255 yields an invalid QColor.
    static QColor white(int alpha) { return QColor(0xFF, 0xFF, 0xFF, alpha); }

    // `colour` at `alpha` (0..1), for tints and glows.
    static QColor withAlpha(const QColor &colour, double alpha)
    {
        // Works on a copy, leaving the shared palette constant unchanged. The given alpha replaces
        // the existing one instead of multiplying it, so barrier at 0.5 becomes half opaque, not
        // 0.3.
        QColor tinted = colour;
        tinted.setAlphaF(float(alpha));
        return tinted;
    }
};

} // namespace app::theme
