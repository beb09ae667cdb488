/*
 * Turns the palette and metrics into one style sheet and installs it on the application. build()
 * fills the named placeholders of a fixed template with colour and size texts, and apply() sets
 * the matching QPalette first and then that sheet. A property on the application object records
 * that this has been done.
 */
#include "app/kit/theme/app_style_sheet.h"

#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

#include <QApplication>
#include <QPalette>

#include <utility>
#include <vector>

namespace app::theme {

namespace {

// Writes a colour with its alpha, which QColor::name() would drop. White at 0.2 becomes "rgba(255,
// 255, 255, 51)", alpha being on the 0..255 scale.
QString rgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Each ${name} needs an entry of the same name in build(); one without an entry stays in the sheet
// as literal text. Rule order matters where selectors are equally specific: a pressed button is
// usually hovered too, so the pressed rule has to follow the hover rule. The 36 px right padding
// of QComboBox equals the width of its drop-down, which keeps the text clear of the arrow.
const char *const kTemplate = R"(
QPushButton {
    background: ${brand}; color: ${onBrand}; border: none; border-radius: ${radiusMedium}px;
    padding: 10px 20px; font-size: 15px; font-weight: 500; min-height: 24px;
}
QPushButton:hover { background: ${brandDark}; }
QPushButton:pressed { background: ${brandDeep}; }
QPushButton:disabled { background: ${border}; color: ${textMuted}; }
QPushButton[variant="secondary"] { background: ${surface}; color: ${textPrimary}; border: 1px solid ${border}; }
QPushButton[variant="secondary"]:hover { background: ${surfaceMuted}; }
QPushButton[variant="secondary"]:pressed { background: ${divider}; }
QPushButton[variant="danger"] { background: ${error}; }
QPushButton[variant="danger"]:pressed { background: ${errorPressed}; }
QPushButton[variant="ghost"] { background: transparent; color: ${brandDeep}; }
QPushButton[variant="ghost"]:hover { background: ${brandLight}; }

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {
    background: ${surface}; color: ${textPrimary}; border: 1px solid ${border}; border-radius: ${radiusMedium}px;
    padding: 8px 12px; font-size: 15px; selection-background-color: ${brandSoft}; selection-color: ${textPrimary};
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus {
    border: 1px solid ${brand};
}
QLineEdit:disabled, QComboBox:disabled { background: ${surfaceMuted}; color: ${textMuted}; }
QComboBox { padding-right: 36px; }
QComboBox::drop-down {
    subcontrol-origin: border; subcontrol-position: center right; width: 36px; border: none; background: transparent;
}
QComboBox::down-arrow { image: url(:/kit/combo_arrow.svg); width: 12px; height: 8px; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: ${scrollHandle}; border-radius: 3px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:horizontal { background: ${scrollHandle}; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QToolTip { background: ${darkTile}; color: ${onBrand}; border: none; border-radius: 8px; padding: 6px 10px; }

QLabel[textRole="heading"] { color: ${textPrimary}; font-size: 22px; font-weight: 600; }
QLabel[textRole="title"] { color: ${textPrimary}; font-size: 18px; font-weight: 600; }
QLabel[textRole="section"] { color: ${textPrimary}; font-size: 16px; font-weight: 600; }
QLabel[textRole="subtitle"] { color: ${textSecondary}; font-size: 13px; }
QLabel[textRole="body"] { color: ${textPrimary}; font-size: 14px; }
QLabel[textRole="caption"] { color: ${textMuted}; font-size: 12px; }
QLabel[textRole="chip"] {
    color: ${brandDeep}; background: ${brandLight}; font-size: 12px; font-weight: 500;
    border-radius: 11px; padding: 2px 12px;
}
QLabel[textRole="chipOnBrand"] {
    color: ${onBrand}; background: ${onBrandTint}; font-size: 13px; font-weight: 500;
    border-radius: 14px; padding: 4px 14px;
}
)";

} // namespace

QString AppStyleSheet::build()
{
    // Maps placeholder names to their final text. Opaque colours use name(), translucent ones
    // rgba(). The pressed danger colour is computed: darker(120) divides the brightness by 1.2,
    // taking the red channel from 220 to about 183. Sizes are bare numbers, as the template adds
    // the px itself.
    const std::vector<std::pair<QString, QString>> tokens{
        {QStringLiteral("brand"), AppColors::brand.name()},
        {QStringLiteral("brandDark"), AppColors::brandDark.name()},
        {QStringLiteral("brandDeep"), AppColors::brandDeep.name()},
        {QStringLiteral("brandLight"), AppColors::brandLight.name()},
        {QStringLiteral("brandSoft"), AppColors::brandSoft.name()},
        {QStringLiteral("onBrand"), AppColors::textOnBrand.name()},
        {QStringLiteral("onBrandTint"), rgba(AppColors::withAlpha(AppColors::textOnBrand, 0.2))},
        {QStringLiteral("surface"), AppColors::surface.name()},
        {QStringLiteral("surfaceMuted"), AppColors::surfaceMuted.name()},
        {QStringLiteral("border"), AppColors::border.name()},
        {QStringLiteral("divider"), AppColors::divider.name()},
        {QStringLiteral("darkTile"), AppColors::darkTile.name()},
        {QStringLiteral("textPrimary"), AppColors::textPrimary.name()},
        {QStringLiteral("textSecondary"), AppColors::textSecondary.name()},
        {QStringLiteral("textMuted"), AppColors::textMuted.name()},
        {QStringLiteral("error"), AppColors::error.name()},
        {QStringLiteral("errorPressed"), AppColors::error.darker(120).name()},
        {QStringLiteral("scrollHandle"), rgba(AppColors::withAlpha(AppColors::textMuted, 0.55))},
        {QStringLiteral("radiusMedium"), QString::number(AppMetrics::radiusMedium)},
    };
    QString sheet = QString::fromUtf8(kTemplate);
    // The closing brace belongs to the searched text, so replacing ${brand} leaves ${brandDark}
    // untouched and the token order does not matter. Every occurrence is replaced, for example
    // each ${radiusMedium}px becomes 14px.
    for (const auto &[name, value] : tokens)
        sheet.replace(QStringLiteral("${") + name + QLatin1Char('}'), value);
    return sheet;
}

void AppStyleSheet::apply(QApplication *application)
{
    // The marker lives on the application object instead of in a static variable, so another
    // QApplication created later in the same process would be styled as well. A null pointer is
    // ignored.
    if (!application || application->property("platteraStyled").toBool())
        return;
    application->setProperty("platteraStyled", true);
    // Starts from the current palette, so roles not set below keep their values. These colours
    // reach widgets that paint from the palette where no style sheet rule applies.
    QPalette palette = application->palette();
    palette.setColor(QPalette::Window, AppColors::background);
    palette.setColor(QPalette::WindowText, AppColors::textPrimary);
    palette.setColor(QPalette::Base, AppColors::surface);
    palette.setColor(QPalette::Text, AppColors::textPrimary);
    palette.setColor(QPalette::Button, AppColors::surface);
    palette.setColor(QPalette::ButtonText, AppColors::textPrimary);
    palette.setColor(QPalette::Highlight, AppColors::brand);
    palette.setColor(QPalette::HighlightedText, AppColors::textOnBrand);
    palette.setColor(QPalette::PlaceholderText, AppColors::textMuted);
    application->setPalette(palette);
    // Applies to the whole application, though a style sheet set on a widget itself still wins, as
    // with the preset chips of the date dialog.
    application->setStyleSheet(build());
}

} // namespace app::theme
