#pragma once

#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"

#include <QColor>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace app::catalogue {

// The catalogue screens' dark text and active fill.
inline const QColor kSlate = theme::AppColors::textPrimary;

// Pieces the product form's group sections share.
QWidget *sectionHeader(const QString &name, char16_t icon, const QString &title, const QString &badgeText, bool open,
                       std::function<void()> toggle, std::function<void()> add);
QWidget *sectionFrame(const QString &name, QVBoxLayout **column);
QLabel *formBadge(const QString &text, const QColor &colour);
// A square glyph button (Material Icons) on a light tile.
QAbstractButton *formIconButton(char16_t glyph, const QString &name, const QColor &colour, int side = 32);
QPushButton *formSmallButton(const QString &text, const QString &name,
                             pos::PosButtonKind kind = pos::PosButtonKind::Outline);

} // namespace app::catalogue
