/*
 * Paints one glyph centred on a clear square pixmap and uses that same picture for an icon's
 * normal and active modes.
 */
#include "app/kit/glyph_icon.h"

#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/material_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace app {

QIcon glyphIcon(char16_t glyph, const QColor &colour, int pixelSize)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels but painted in logical ones: size 20 at ratio 2 makes
    // 40 × 40 pixels, while the font and rectangle below still use 20.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(theme::AppFonts::icon(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, theme::iconText(glyph));
    painter.end();
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Active);
    return icon;
}

} // namespace app
