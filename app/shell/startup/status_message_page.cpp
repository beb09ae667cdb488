/*
 * Builds a fixed-width card with an icon, a title, a text and a button column that starts empty.
 * The owner fills that column through addButton() and connects the buttons it gets back. Buttons
 * belong before the first show, because showEvent() then fixes the card's height to what it holds
 * at that moment.
 */
#include "app/shell/startup/status_message_page.h"

#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/shell/login/auth_look.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

namespace {
constexpr int kCardWidth = 460;
constexpr int kIconCircle = 88;
} // namespace

StatusMessagePage::StatusMessagePage(char16_t icon, const QColor &accent, const QString &title, const QString &text,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *card = new Card;
    _card = card;
    card->setObjectName(QStringLiteral("StatusCard"));
    card->setPadding(QMargins(AppMetrics::spaceXxl, 36, AppMetrics::spaceXxl, AppMetrics::spaceXl));
    card->setFixedWidth(kCardWidth);
    auto *column = new QVBoxLayout(card);
    column->setSpacing(AppMetrics::spaceM);

    auto *iconLabel = new IconLabel(icon, 44, accent);
    // A corner radius of half the side turns the square tile into a circle: 88 / 2.0 = 44. The
    // tint is the accent colour at 0.14 alpha.
    iconLabel->setTile(AppColors::withAlpha(accent, 0.14), kIconCircle, kIconCircle / 2.0);
    iconLabel->setFixedSize(kIconCircle, kIconCircle);
    column->addWidget(iconLabel, 0, Qt::AlignHCenter);
    column->addSpacing(AppMetrics::spaceL);

    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("StatusTitle"));
    titleLabel->setProperty("textRole", QStringLiteral("heading"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);

    auto *textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("StatusText"));
    textLabel->setProperty("textRole", QStringLiteral("subtitle"));
    textLabel->setStyleSheet(QStringLiteral("font-size: 15px;"));
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    column->addWidget(textLabel);
    column->addSpacing(AppMetrics::spaceM);

    // A nested layout keeps the place for buttons under the text, with its own tighter spacing, so
    // addButton() only has to append.
    _buttons = new QVBoxLayout;
    _buttons->setSpacing(AppMetrics::spaceS);
    column->addLayout(_buttons);

    auto *page = new QVBoxLayout(this);
    // Equal stretches above and below centre the card vertically; AlignHCenter does the same
    // across the page.
    page->addStretch();
    page->addWidget(card, 0, Qt::AlignHCenter);
    page->addStretch();
}

// The icon is used for primary buttons only, so a caller may pass 0 for the others. The page owns
// the button through its layout; the returned pointer is for naming and connecting it.
QPushButton *StatusMessagePage::addButton(char16_t icon, const QString &label, bool primary)
{
    auto *button = new QPushButton(label);
    button->setMinimumHeight(AuthLook::kButtonHeight);
    if (primary) {
        button->setIcon(AuthLook::glyphIcon(icon, AppColors::textOnBrand, 20));
        button->setIconSize(QSize(20, 20));
    } else {
        button->setProperty("variant", QStringLiteral("ghost"));
    }
    button->setCursor(Qt::PointingHandCursor);
    _buttons->addWidget(button);
    return button;
}

// Runs at each show. The width is already fixed at 460, so the height asked for is the one the
// wrapped title and text need at 460.
void StatusMessagePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The wrapped text needs the height its fixed width gives it.
    _card->setFixedHeight(_card->heightForWidth(_card->width()));
}

void StatusMessagePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::background);
}

} // namespace app
