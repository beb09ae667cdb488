/*
 * Supplies the building blocks of the account screens: a page frame with a back bar and a
 * scrolling column, cards, section titles, tappable rows, badges, Enter handling and a yes-or-no
 * dialog. AccountPage builds the frame and keeps the layout for the page's content. The functions
 * that make cards, titles and badges return widgets without a parent, so the caller must place
 * them in a layout or under a parent, which then owns them. confirmDialog suspends until the modal
 * gives its answer.
 */
#include "app/shell/profile/account_page_parts.h"

#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/page_navigation.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

AccountPage::AccountPage(const QString &title, int maxWidth, QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::background);
    setPalette(palette);

    auto *column = new QWidget;
    column->setMaximumWidth(maxWidth);
    _content = new QVBoxLayout(column);
    _content->setContentsMargins(0, AppMetrics::spaceS, 0, AppMetrics::spaceXl);
    _content->setSpacing(AppMetrics::spaceM);

    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(AppMetrics::spaceL, 0, AppMetrics::spaceL, 0);
    // The column outweighs the side stretches 1000 to 1, so it takes nearly the whole width until
    // maxWidth stops it; the rest is then split evenly. With a maxWidth of 600 in 1000 free
    // pixels, about 200 stay on each side.
    centring->addStretch(1);
    centring->addWidget(column, 1000);
    centring->addStretch(1);
    auto *scroll = _scroll = new QScrollArea;
    // Lets the inner widget follow the viewport's width, which the centring needs. The horizontal
    // bar is off, so content has to fit that width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    centred->setAutoFillBackground(false);
    scroll->setWidget(centred);

    auto *bar = new QWidget;
    bar->setFixedHeight(64);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceS, AppMetrics::spaceL, AppMetrics::spaceS);
    row->setSpacing(AppMetrics::spaceM);
    _back = new IconTileButton(icons::arrowBack, AppColors::textPrimary, AppColors::surface, 42);
    _back->setObjectName(QStringLiteral("AccountPageBack"));
    _back->setToolTip(QStringLiteral("ย้อนกลับ"));
    _back->setGlyphSize(22);
    // _onBack is read at the click, not now, so a handler set after construction still takes
    // effect; without one the page is closed.
    connect(_back, &QAbstractButton::clicked, this, [this] {
        if (_onBack)
            _onBack();
        else
            closeCurrentPage(this);
    });
    row->addWidget(_back);
    QLabel *heading = textLabel(title, 19, QFont::DemiBold, AppColors::textPrimary);
    heading->setObjectName(QStringLiteral("AccountPageTitle"));
    row->addWidget(heading);
    row->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    // Takes all the height the fixed 64-pixel bar leaves, so the bar stays in view while the
    // content scrolls.
    layout->addWidget(scroll, 1);
}

// Hands back two things: the card as the result and its inner layout through `column`, which must
// not be null as it is written without a check. The card owns the layout, so that pointer is good
// only as long as the card lives.
QWidget *accountCard(QVBoxLayout **column)
{
    auto *card = new Card;
    card->setPadding(QMargins(18, 16, 18, 16));
    *column = new QVBoxLayout(card);
    (*column)->setSpacing(AppMetrics::spaceM);
    return card;
}

QWidget *accountSectionTitle(char16_t icon, const QString &text)
{
    auto *title = new QWidget;
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(4, AppMetrics::spaceS, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 18, AppColors::brandDeep));
    QLabel *label = textLabel(text, 15, QFont::DemiBold, AppColors::textPrimary);
    row->addWidget(label, 1);
    return title;
}

// The whole row is one button whose look comes from child widgets. The icon and labels let the
// mouse through, so a click on them reaches the button. A `trailing` widget from the caller is
// left as it is and can take its own clicks, as a switch would; null gives a plain chevron that
// lets clicks through too.
SettingTile::SettingTile(char16_t icon, const QColor &iconBackground, const QColor &iconColour, const QString &title,
                         const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Repaints the tile when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    // Not drawn, since paintEvent paints only a background; it gives the button a text for
    // accessibility tools.
    setText(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *tile = new IconLabel(icon, 20, iconColour);
    tile->setTile(iconBackground, 40, 12);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *titleLabel = textLabel(title, 15, QFont::DemiBold, AppColors::textPrimary);
    titleLabel->setObjectName(QStringLiteral("SettingTileTitle"));
    QLabel *subtitleLabel = textLabel(subtitle, 12, QFont::Normal, AppColors::textSecondary);
    for (QLabel *label : {titleLabel, subtitleLabel}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    if (!trailing) {
        trailing = new IconLabel(icons::chevronRight, 22, AppColors::textMuted);
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row->addWidget(trailing, 0, Qt::AlignVCenter);
}

QSize SettingTile::sizeHint() const
{
    return layout()->sizeHint();
}

void SettingTile::paintEvent(QPaintEvent *)
{
    // At rest nothing is painted and whatever lies behind shows through; keyboard focus gets the
    // same fill as hover.
    if (!underMouse() && !isDown() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? AppColors::divider : AppColors::surfaceMuted);
    painter.drawRoundedRect(QRectF(rect()), AppMetrics::radiusMedium, AppMetrics::radiusMedium);
}

QLabel *accountBadge(const QString &text, const QColor &foreground, const QColor &background)
{
    auto *badge = new QLabel(text);
    badge->setFont(AppFonts::ui(11, QFont::DemiBold));
    // HexArgb keeps the alpha, so a half-transparent background stays so; plain name() would drop
    // it.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 10px;")
                             .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb)));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// Call it once, when the form is complete: fields added later are not connected, and a second call
// would connect each field again, so one Enter would click twice.
void submitOnEnter(QWidget *form, QAbstractButton *primary)
{
    for (QLineEdit *field : form->findChildren<QLineEdit *>())
        QObject::connect(field, &QLineEdit::returnPressed, primary, [primary] {
            // click() ignores a disabled button but not a hidden one, so visibility has to be
            // tested here.
            if (primary->isEnabled() && primary->isVisible())
                primary->click();
        });
    // Outside a QDialog a push button is not auto-default by itself, and Enter would then do
    // nothing while the button has the focus.
    if (auto *button = qobject_cast<QPushButton *>(primary))
        button->setAutoDefault(true);
}

QCoro::Task<bool> confirmDialog(QWidget *context, ConfirmSpec spec)
{
    // The builder holds its own copy of spec, so the texts stay valid whenever the modal calls it.
    const auto build = [spec]() -> QWidget * {
        auto *dialog = new QWidget;
        dialog->setObjectName(QStringLiteral("ConfirmDialog"));
        dialog->setAutoFillBackground(true);
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, AppColors::surface);
        dialog->setPalette(palette);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 22, 24, 20);
        column->setSpacing(14);
        auto *head = new QHBoxLayout;
        head->setSpacing(12);
        auto *icon = new IconLabel(spec.icon, 24, spec.accent);
        icon->setTile(AppColors::withAlpha(spec.accent, 0.12), 46, 14);
        head->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *title = textLabel(spec.title, 18, QFont::Bold, AppColors::textPrimary);
        title->setObjectName(QStringLiteral("ConfirmDialogTitle"));
        texts->addWidget(title);
        // An empty subtitle gets no label, which would otherwise leave a blank line under the
        // title.
        if (!spec.subtitle.isEmpty())
            texts->addWidget(textLabel(spec.subtitle, 12, QFont::Normal, AppColors::textSecondary));
        head->addLayout(texts, 1);
        column->addLayout(head);
        QLabel *body = textLabel(spec.body, 14, QFont::Normal, AppColors::textSecondary);
        body->setObjectName(QStringLiteral("ConfirmDialogBody"));
        body->setWordWrap(true);
        column->addWidget(body);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto *cancel = new QPushButton(spec.cancelText);
        cancel->setObjectName(QStringLiteral("ConfirmDialogCancel"));
        cancel->setProperty("variant", QStringLiteral("secondary"));
        auto *confirm = new QPushButton(spec.confirmText);
        confirm->setObjectName(QStringLiteral("ConfirmDialogConfirm"));
        // Chosen by exact colour equality: the error colour gives the danger look, a merely
        // similar red does not.
        if (spec.accent == AppColors::error)
            confirm->setProperty("variant", QStringLiteral("danger"));
        for (QPushButton *button : {cancel, confirm}) {
            button->setMinimumHeight(44);
            button->setCursor(Qt::PointingHandCursor);
            buttons->addWidget(button, 1);
        }
        confirm->setAutoDefault(true);
        confirm->setDefault(true);
        // Each button closes the modal with its own answer, which the co_await below receives.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { ResponsiveModal::pop(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { ResponsiveModal::pop(dialog, true); });
        column->addLayout(buttons);
        // Enter on the dialog itself says yes.
        confirm->setFocus();
        return dialog;
    };
    const Json answer = co_await showResponsiveModal(build, context, 460);
    // Only the boolean true is a yes. The false from the cancel button, or another value the modal
    // ends with, gives false, so an unclear ending does not confirm.
    co_return answer == Json(true);
}

} // namespace app
