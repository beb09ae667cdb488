/*
 * Lays out an icon, a title and the error text as one centred column and paints the brand colour
 * behind them. The text is set once in the constructor, so a different error needs a new widget.
 */
#include "app/shell/startup/startup_error.h"

#include "app/kit/icon_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;

StartupError::StartupError(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartupError"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(theme::AppMetrics::spaceM);
    // This stretch and the one after the text share the spare height, which keeps the column
    // vertically centred.
    layout->addStretch();
    layout->addWidget(new IconLabel(theme::MaterialIcons::cloudOff, 72, AppColors::textOnBrand), 0, Qt::AlignHCenter);

    auto *title = new QLabel(kTitle);
    title->setObjectName(QStringLiteral("StartupErrorTitle"));
    title->setFont(AppFonts::ui(24, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textOnBrand.name()));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("StartupErrorMessage"));
    text->setFont(AppFonts::ui(13));
    // HexArgb writes the colour as #AARRGGBB. The plain name() used for the title gives #RRGGBB,
    // which would lose the 0.8 alpha.
    text->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppColors::withAlpha(AppColors::textOnBrand, 0.8).name(QColor::HexArgb)));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // With the width fixed, a long message wraps and grows downwards instead of widening the
    // column.
    text->setFixedWidth(560);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void StartupError::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::brand);
}

} // namespace app
