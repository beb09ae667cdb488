#pragma once

#include <QString>

class QApplication;

namespace app::theme {

// The one application style sheet: buttons, fields, scroll bars and text roles, built from the palette.
// Text roles: QLabel property "textRole" = heading | title | subtitle | section | body | caption | chip |
// chipOnBrand. Button variants: QPushButton property "variant" = secondary | danger | ghost (primary unset).
class AppStyleSheet {
public:
    static QString build();

    // Sets the style sheet and the palette on the application once; later calls do nothing.
    static void apply(QApplication *application);
};

} // namespace app::theme
