/*
 * Paints the login backdrop and builds link buttons; the two functions share no state, and the
 * caller owns the button it gets.
 */
#include "app/shell/login/auth_look.h"

#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/material_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>

namespace app::AuthLook {

using theme::AppColors;

QPushButton *linkButton(const QString &text, const QString &objectName, int pixelSize)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("ghost"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("padding: 4px 8px; min-height: 0px; font-size: %1px;").arg(pixelSize));
    return button;
}

// Leaves antialiasing on, no pen and a gradient brush set on the caller's painter, so later
// drawing must set its own or save the painter first.
void paintBackdrop(QPainter &painter, const QRect &area)
{
    painter.fillRect(area, AppColors::brandLight.lighter(103));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto blob = [&](QPointF centre, qreal radius, qreal alpha) {
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0.0, AppColors::withAlpha(AppColors::brand, alpha));
        glow.setColorAt(0.55, AppColors::withAlpha(AppColors::brand, alpha * 0.45));
        glow.setColorAt(1.0, AppColors::withAlpha(AppColors::brand, 0.0));
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius);
    };
    const qreal side = qMax(area.width(), area.height());
    // Sizes follow the longer side, positions each side: an area of 1000 by 800 at the origin gets
    // a circle of radius 360 around (120, 64).
    blob(QPointF(area.left() + area.width() * 0.12, area.top() + area.height() * 0.08), side * 0.36, 0.30);
    blob(QPointF(area.right() - area.width() * 0.08, area.bottom() - area.height() * 0.06), side * 0.42, 0.24);
}

} // namespace app::AuthLook
