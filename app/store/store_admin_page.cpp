/*
 * Builds the common frame of the store's list pages and the yes/no dialog. The page holds one
 * stacked widget with a loader, the content and a failure view, and showLoading, showContent and
 * showFailure switch between them by index. The round add button floats outside that stack and is
 * repositioned on each resize. For a question, confirmDialog awaits askDialog, which shows a
 * ConfirmForm in a modal and reads the value the form popped.
 */
#include "app/store/store_admin_page.h"

#include "app/inventory/inventory_widgets.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

StoreAdminPage::StoreAdminPage(const QString &title, const QString &subtitle, char16_t icon,
                               const QString &drawerKey, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget;
    _shell = new ResponsivePageShell(title, icon, _stack);
    _shell->setSubtitle(subtitle);
    _shell->setPageLead(drawerKey);
    outer->addWidget(_shell);

    auto *loader = new QWidget;
    auto *loaderLayout = new QVBoxLayout(loader);
    loaderLayout->addWidget(new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera")), 0, Qt::AlignCenter);
    // The order of these addWidget calls fixes the indices the show methods use: 0 loader, 1
    // content, 2 failure.
    _stack->addWidget(loader);
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("StoreAdminContent"));
    _stack->addWidget(_content);
    _failure = new QWidget;
    new QVBoxLayout(_failure);
    _stack->addWidget(_failure);
}

void StoreAdminPage::showLoading()
{
    _stack->setCurrentIndex(0);
}

void StoreAdminPage::showContent()
{
    _stack->setCurrentIndex(1);
}

void StoreAdminPage::showFailure(const QString &message, std::function<void()> retry)
{
    // The cast relies on the constructor having given _failure a QVBoxLayout. The layout is
    // emptied first, so a repeated failure shows one card with its own message and retry.
    auto *layout = static_cast<QVBoxLayout *>(_failure->layout());
    clearLayout(layout);
    auto *card = new MessageCard(message, std::move(retry));
    card->setObjectName(QStringLiteral("StoreAdminFailure"));
    layout->addWidget(card);
    layout->addStretch(1);
    _stack->setCurrentIndex(2);
}

QAbstractButton *StoreAdminPage::addFloatingButton(std::function<void()> onTap)
{
    _fab = new IconTileButton(theme::MaterialIcons::add, AppColors::textOnBrand, AppColors::darkTile, 56, this);
    _fab->setObjectName(QStringLiteral("StoreAdminAdd"));
    // Half of the 56 pixel side, which makes the button a circle.
    static_cast<IconTileButton *>(_fab)->setRadius(28);
    connect(_fab, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    placeFloatingButton();
    _fab->raise();
    return _fab;
}

void StoreAdminPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void StoreAdminPage::placeFloatingButton()
{
    // Resize events also reach pages that never asked for a button.
    if (!_fab)
        return;
    // Keeps a 24 pixel margin at the lower right: a page of 400 by 800 puts the button at x 320, y
    // 720.
    _fab->setGeometry(width() - 56 - 24, height() - 56 - 24, 56, 56);
    _fab->raise();
}

namespace {

// Each answer pops a boolean through ResponsiveModal, and askDialog receives it as the modal's
// result.
class ConfirmForm : public QWidget {
public:
    ConfirmForm(char16_t icon, const QString &title, const QString &subtitle, const QString &text,
                const QString &noText, const QString &yesText, bool danger)
    {
        setObjectName(QStringLiteral("StoreConfirmDialog"));
        pos::PosDialogBody *body = nullptr;
        auto *layout = pos::posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
        layout->addWidget(pos::posDialogHeader(icon, title, subtitle, danger ? AppColors::error : AppColors::warning));
        if (!text.isEmpty()) {
            QLabel *line = pos::posText(text, 14, 400, AppColors::textSecondary);
            line->setWordWrap(true);
            layout->addWidget(line);
        }
        auto *row = new QHBoxLayout;
        QPushButton *no = pos::posButton(noText, pos::PosButtonKind::Outline);
        no->setObjectName(QStringLiteral("ConfirmNo"));
        QPushButton *yes = pos::posButton(yesText, danger ? pos::PosButtonKind::Danger : pos::PosButtonKind::Dark);
        yes->setObjectName(QStringLiteral("ConfirmYes"));
        row->addWidget(no, 1);
        row->addWidget(yes, 1);
        layout->addLayout(row);
        connect(no, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, false); });
        connect(yes, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, true); });
        // Enter answers yes, also for a danger question, the same as pressing the focused yes
        // button.
        body->setOnEnter([this] { ResponsiveModal::pop(this, true); });
        yes->setFocus();
    }
};

} // namespace

QCoro::Task<std::optional<bool>> askDialog(QWidget *context, char16_t icon, QString title, QString subtitle,
                                           QString text, QString noText, QString yesText, bool danger)
{
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(89);
    // The lambda captures copies, so the form gets its texts whenever the modal calls the builder.
    ModalBuilder builder = [=]() -> QWidget * {
        return new ConfirmForm(icon, title, subtitle, text, noText, yesText, danger);
    };
    const Json answer = co_await showResponsiveModal(std::move(builder), context, 400, options);
    // A modal closed without an answer gives something other than a boolean, and that becomes none
    // rather than no.
    if (!answer.is_boolean())
        co_return std::nullopt;
    co_return answer.get<bool>();
}

QCoro::Task<bool> confirmDialog(QWidget *context, char16_t icon, QString title, QString subtitle, QString text,
                                QString noText, QString yesText, bool danger)
{
    const std::optional<bool> answer = co_await askDialog(context, icon, std::move(title), std::move(subtitle),
                                                          std::move(text), std::move(noText), std::move(yesText), danger);
    // Callers of this variant can't tell a dismissal from no; both give false.
    co_return answer.value_or(false);
}

} // namespace app::store
