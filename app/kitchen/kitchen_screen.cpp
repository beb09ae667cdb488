/*
 * Shows the kitchen's open orders as cards and passes the cook's taps on to KitchenState. Data
 * runs one way: a load fills the state's lists, its changed() signal runs rebuild(), and rebuild()
 * makes a fresh set of cards for KitchenGrid to place. Buttons never alter a card themselves; they
 * call the state, or open a dialog or print job first, and the screen follows when the state next
 * signals. Push messages, realtime events and the refresh button all lead to the same fetch.
 * Coroutines here hold a QPointer to the screen, because it can be destroyed while they wait.
 */
#include "app/kitchen/kitchen_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/app_notification_service.h"
#include "app/data/pos_realtime_service.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/press_guard.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kitchen/kitchen_icons.h"
#include "app/kitchen/kitchen_rules.h"
#include "app/kitchen/kitchen_state.h"
#include "app/printing/print_loading_overlay.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/printing/printer_service.h"
#include "engine/event_channel.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

// The order cards in columns of at least 300 px, 12 px apart, 24 px below the last row.
class KitchenGrid : public QWidget {
public:
    // The size policy announces that the height follows from the width, in step with the
    // hasHeightForWidth() and heightForWidth() overrides below; both take their answer from
    // arrange().
    KitchenGrid()
    {
        setObjectName(QStringLiteral("KitchenGrid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Replaces the whole set and takes ownership of the new cards by making them children. The
    // list must hold newly built cards: one carried over from the previous call would be scheduled
    // for deletion here and then shown again.
    void setCards(const QList<QWidget *> &cards)
    {
        for (QWidget *card : std::as_const(_cards)) {
            // deleteLater() keeps the old cards alive until control is back in the event loop, so
            // they are hidden first to leave the screen at once.
            card->hide();
            card->deleteLater();
        }
        _cards = cards;
        for (QWidget *card : cards) {
            // setParent() hides a widget, so show() has to come after it; the other way round the
            // card would briefly be a window of its own.
            card->setParent(this);
            card->show();
        }
        // New cards need not change the grid's width, so no resize event can be counted on to lay
        // them out.
        place();
    }
    kitchen::Grid grid() const { return kitchen::gridFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return QSize(600, arrange(600, false)); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // Moves the cards for the current width and makes the height they need the grid's minimum,
    // which gives the scroll area something to scroll. Runs after each resize and each change of
    // cards.
    void place()
    {
        // The scroll area reads the height the cards need at this width.
        const int needed = arrange(width(), true);
        // A new minimum can itself cause a resize, which leads back here. Writing it only when it
        // differs lets that settle after the second pass.
        if (minimumHeight() != needed)
            setMinimumHeight(needed);
    }

    // Measures and places with one calculation, so the reported height cannot drift from the real
    // layout. With move false it touches no card and is usable from the size queries; with move
    // true it also sets the geometry. Returns the total height, 0 without cards.
    int arrange(int width, bool move) const
    {
        const kitchen::Grid grid = kitchen::gridFor(width);
        const int cardWidth = int(grid.cardWidth);
        int y = 0;
        for (qsizetype start = 0; start < _cards.size(); start += grid.columns) {
            int rowHeight = 0;
            // First pass over the row: the tallest card must be known before any is placed, since
            // all cards of a row get the same height. The std::min covers a last row with fewer
            // cards than columns.
            for (qsizetype i = start; i < std::min(_cards.size(), start + grid.columns); ++i) {
                QWidget *card = _cards[i];
                // Cards with wrapped text grow as they get narrower, so they are asked for their
                // height at the column's width; the plain size hint serves the others.
                const int h = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
                rowHeight = std::max(rowHeight, h);
            }
            // The left edge is computed from the unrounded column width and cut to whole pixels
            // only at the end, so fractions do not add up across columns. At a width of 300.5 and
            // a gap of 12 the third column starts at 625, not 624.
            if (move)
                for (qsizetype i = start; i < std::min(_cards.size(), start + grid.columns); ++i)
                    _cards[i]->setGeometry(int((i - start) * (grid.cardWidth + kitchen::kGap)), y, cardWidth, rowHeight);
            y += rowHeight + kitchen::kGap;
        }
        // The loop leaves one gap below the last row, which is exchanged for the bottom margin.
        // Rows of 200 and 150 with a gap of 12 bring y to 374, and the result is 374 - 12 + 24 =
        // 386.
        return _cards.isEmpty() ? 0 : y - kitchen::kGap + 24;
    }

    QList<QWidget *> _cards;
};

namespace {

// Common look of the small buttons on an order card; the caller adds the click handler and places
// the button in a layout, which then gives it a parent.
IconTileButton *smallIconButton(char16_t icon, const QColor &colour, const QString &name)
{
    auto *button = new IconTileButton(icon, colour, AppColors::surfaceMuted, 26);
    button->setGlyphSize(16);
    button->setRadius(7);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Makes a pill-shaped label. HexArgb writes the alpha into the style sheet, which the see-through
// background of an item note depends on; the default colour name would drop it. The fixed size
// policy keeps the pill as wide as its text.
QLabel *badge(const QString &text, const QColor &foreground, const QColor &background, int size)
{
    auto *label = textLabel(text, size, QFont::Bold, foreground);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;").arg(background.name(QColor::HexArgb)));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

// Builds the fixed frame once: tabs, refresh button, notice and the stack of pages. Only the cards
// and the texts and visibility set in rebuild() change afterwards.
KitchenScreen::KitchenScreen(QString brandId, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId)), _state(new KitchenState(this))
{
    setObjectName(QStringLiteral("KitchenScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KitchenScreen { background: %1; }").arg(AppColors::background.name()));

    // The order in which pages are added fixes their indexes, which rebuild() uses as bare
    // numbers: 0 loading, 1 order cards, 2 empty text. A page inserted between them shifts those
    // numbers.
    _body = new QStackedWidget;
    auto *loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera")), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    _body->addWidget(loadingPage);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("KitchenOrders"));
    // The grid takes the viewport's width, and its resize event then works out columns and height.
    // Without this it would keep its own width and the column count would not follow the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid = new KitchenGrid;
    scroll->setWidget(_grid);
    _body->addWidget(scroll);

    auto *emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new IconLabel(kitchenicons::inbox, 64, AppColors::border), 0, Qt::AlignCenter);
    _emptyText = textLabel(QStringLiteral("ไม่มีออเดอร์"), 16, QFont::Medium, AppColors::textSecondary);
    _emptyText->setObjectName(QStringLiteral("KitchenEmpty"));
    _emptyText->setWordWrap(true);
    _emptyText->setAlignment(Qt::AlignCenter);
    // The whole width: a wrapped label placed at its own hint's width was cut to a two-line sliver.
    emptyLayout->addWidget(_emptyText);
    emptyLayout->addStretch();
    _body->addWidget(emptyPage);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(AppMetrics::spaceS);
    // The notice sits above the stack rather than on a page of it, so it can be seen together with
    // the order cards.
    _notice = textLabel(QString(), 14, QFont::Medium, AppColors::error);
    _notice->setObjectName(QStringLiteral("KitchenNotice"));
    _notice->setWordWrap(true);
    _notice->hide();
    contentLayout->addWidget(_notice);
    contentLayout->addWidget(_body, 1);

    auto *shell = new ResponsivePageShell(QStringLiteral("ระบบจัดการครัว"), kitchenicons::roomService, content);
    shell->setSubtitle(QStringLiteral("จัดการออเดอร์ของร้าน"));
    shell->setPageLead(QStringLiteral("kitchen"));

    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(AppMetrics::spaceS);
    auto *switcher = new QWidget;
    switcher->setObjectName(QStringLiteral("KitchenTabs"));
    switcher->setAttribute(Qt::WA_StyledBackground);
    switcher->setStyleSheet(QStringLiteral("#KitchenTabs { background: %1; border-radius: 12px; }").arg(AppColors::surfaceMuted.name()));
    auto *tabRow = new QHBoxLayout(switcher);
    tabRow->setContentsMargins(3, 3, 3, 3);
    tabRow->setSpacing(2);
    // The key is the value KitchenState::selectedTab takes, so it must stay one that shownOrders()
    // understands. The label is kept as a property because rebuild() appends the count to it each
    // time; starting from the button's current text would pile the counts up.
    for (const auto &[key, label] : {std::pair{"pending", "รอรับ"}, std::pair{"preparing", "กำลังทำ"}}) {
        auto *tab = new QPushButton;
        tab->setObjectName(QStringLiteral("KitchenTab_") + QLatin1String(key));
        tab->setProperty("tabKey", QLatin1String(key));
        tab->setProperty("tabLabel", QString::fromUtf8(label));
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(32);
        const QString tabKey = QLatin1String(key);
        connect(tab, &QPushButton::clicked, this, [this, tabKey] { _state->selectTab(tabKey); });
        _tabs << tab;
        tabRow->addWidget(tab);
    }
    trailingRow->addWidget(switcher);
    auto *refresh = new IconTileButton(kitchenicons::refresh, AppColors::textPrimary, AppColors::surfaceMuted, 36);
    refresh->setObjectName(QStringLiteral("KitchenRefresh"));
    refresh->setToolTip(QStringLiteral("โหลดใหม่"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { _state->fetchKitchenOrders(); });
    trailingRow->addWidget(refresh);
    shell->setTrailing(trailing);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shell);

    // Connected before the first load so that its signals reach rebuild(). The direct call to
    // rebuild() shows the loading page, since a new state starts with loading true and loaded
    // false.
    connect(_state, &KitchenState::changed, this, &KitchenScreen::rebuild);
    connect(_state, &KitchenState::actionFailed, this, [this](const QString &message) { AppToast::error(this, message); });
    rebuild();
    _state->fetchKitchenOrders();
    _setupFCMListener();
    _listenToRealtimeOrders();
}

// Defined here because destroying the unique_ptr needs the complete EventSubscription type, which
// the header only declares.
KitchenScreen::~KitchenScreen() = default;

void KitchenScreen::_setupFCMListener()
{
    // The callback belongs to the subscription and not to a Qt connection, so nothing disconnects
    // it by itself when the screen goes; the QPointer turns a late message into a no-op. Message
    // types other than the two named are ignored, and the message content is not used for the
    // lists: it only triggers a full reload.
    QPointer<KitchenScreen> self(this);
    _pushMessages = AppNotificationService::listenToForegroundMessages([self](const Json &message) {
        const QString type = AppNotificationService::messageType(message);
        if (!self || (type != QLatin1String("NEW_ORDER") && type != QLatin1String("SILENT_UPDATE")))
            return;
        qDebug().noquote() << "[Kitchen App] FCM received. Refreshing kitchen orders...";
        self->_state->fetchKitchenOrders();
    });
}

void KitchenScreen::_listenToRealtimeOrders()
{
    PosRealtimeService &channel = PosRealtimeService::instance();
    // With the screen as the connection's context, Qt drops the connection when the screen is
    // destroyed, so this handler needs no guard of its own.
    connect(&channel, &PosRealtimeService::newOrderOfStore, this, [this] { _state->fetchKitchenOrders(); });
    // Open with the till at the bottom of the stack; otherwise the display keeps it open itself.
    channel.holdOpen(this, _brandId);
}

// Redraws everything from the state and keeps nothing from the previous run, so it may be called
// at any time and any number of times. Tabs and notice are brought up to date before the early
// returns, so they are right on the loading and empty pages too.
void KitchenScreen::rebuild()
{
    for (QPushButton *tab : std::as_const(_tabs)) {
        const QString key = tab->property("tabKey").toString();
        const bool chosen = key == _state->selectedTab;
        // Any key but "preparing" counts the pending orders, the same fallback that shownOrders()
        // has. A count of 3 is appended to the label as two spaces and "3"; a count of 0 adds
        // nothing.
        const qsizetype count = key == QLatin1String("preparing") ? _state->preparingOrders.size() : _state->pendingOrders.size();
        QString text = tab->property("tabLabel").toString();
        if (count > 0)
            text += QStringLiteral("  ") + QString::number(count);
        tab->setText(text);
        tab->setProperty("badgeCount", int(count));
        tab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                          " padding: 4px 14px; font-size: 14px; font-weight: 600; }")
                               .arg(chosen ? AppColors::darkTile.name() : QStringLiteral("transparent"),
                                    chosen ? AppColors::textOnBrand.name() : AppColors::textSecondary.name()));
    }
    // Both lists count, not just the chosen tab's. With no pending and two preparing orders after
    // a failed load, the pending tab shows the notice above the empty page, because the older
    // orders are still there on the other tab.
    const bool anyOrders = !_state->pendingOrders.isEmpty() || !_state->preparingOrders.isEmpty();
    _notice->setText(_state->unreachable ? KitchenState::kUnreachable : KitchenState::kLoadFailed);
    _notice->setVisible(_state->loadFailed && anyOrders);
    // An empty list after a failed load must not read as "no orders", so the text tells apart a
    // kitchen without work, a back end out of reach and an answer that could not be used.
    _emptyText->setText(!_state->loadFailed  ? QStringLiteral("ไม่มีออเดอร์")
                        : _state->unreachable ? KitchenState::kNoListUnreachable
                                              : KitchenState::kNoListLoadFailed);
    // A reload keeps the orders on screen; the loading page is for the first one.
    if (_state->loading && !_state->loaded && !_state->loadFailed) {
        // When the very first load failed, loadFailed stays set while the next one runs, so a
        // retry keeps the failure text on the empty page instead of coming back here.
        _body->setCurrentIndex(0);
        return;
    }
    const QList<Json> &orders = _state->shownOrders();
    if (orders.isEmpty()) {
        _grid->setCards({});
        _body->setCurrentIndex(2);
        return;
    }
    QList<QWidget *> cards;
    for (const Json &order : orders)
        cards << buildOrderCard(order);
    _body->setCurrentIndex(1);
    _grid->setCards(cards);
}

// Makes one card from a snapshot of the order. The reference points into the state's list, which
// the next load replaces, so the click handlers capture copies of what they need. The card has no
// parent until setCards() adopts it.
QWidget *KitchenScreen::buildOrderCard(const Json &order)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("KitchenOrderCard"));
    card->setShadowEnabled(false);
    card->setBorderColour(AppColors::border);
    card->setPadding(AppMetrics::spaceM);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(AppMetrics::spaceS);

    // An order without a usable id still gets a card, but its cancel and action buttons then do
    // nothing; printing needs no id here, as it captures the whole order.
    const std::optional<QString> orderId = kitchen::textId(order);
    auto *header = new QHBoxLayout;
    header->setSpacing(AppMetrics::spaceS);
    auto *table = badge(kitchen::tableBadge(order), AppColors::textOnBrand, AppColors::darkTile, 14);
    table->setObjectName(QStringLiteral("KitchenTableBadge"));
    header->addWidget(table);
    auto *time = textLabel(kitchen::formatTime(jsonMember(order, "created_at")), 13, QFont::Normal, AppColors::textSecondary);
    time->setObjectName(QStringLiteral("KitchenOrderTime"));
    header->addWidget(time);
    header->addStretch();
    QAbstractButton *print = smallIconButton(kitchenicons::print, AppColors::textPrimary, QStringLiteral("KitchenPrint"));
    connect(print, &QAbstractButton::clicked, this, [this, order] { printKitchenOrder(order); });
    actOncePerDoubleClick(print);
    header->addWidget(print);
    QAbstractButton *bin = smallIconButton(kitchenicons::deleteOutline, AppColors::error, QStringLiteral("KitchenCancelOrder"));
    takesNoKeyboard(bin);
    connect(bin, &QAbstractButton::clicked, this, [this, orderId] {
        if (orderId)
            cancelOrder(*orderId);
    });
    header->addWidget(bin);
    layout->addLayout(header);

    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
    layout->addWidget(line);

    const Json &items = jsonMember(order, "order_items");
    // An order whose items are missing or not an array gives a card with header and action button
    // only.
    if (items.is_array()) {
        for (const Json &item : items) {
            const bool cancelled = kitchen::isCancelledItem(item);
            const QColor ink = cancelled ? AppColors::textMuted : AppColors::textPrimary;
            auto *row = new QHBoxLayout;
            row->setSpacing(AppMetrics::spaceS);
            auto *qty = textLabel(kitchen::quantityText(item), 15, QFont::Bold, cancelled ? AppColors::textMuted : AppColors::brandDeep);
            qty->setAlignment(Qt::AlignTop);
            row->addWidget(qty, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = textLabel(kitchen::productName(item), 15, QFont::DemiBold, ink);
            name->setObjectName(QStringLiteral("KitchenItemName"));
            name->setWordWrap(true);
            // A label's font is a copy, so it is changed and set back. Cancelled items stay
            // listed, struck through and muted, so the cook sees what was dropped and can restore
            // it with the toggle.
            QFont struck = name->font();
            struck.setStrikeOut(cancelled);
            name->setFont(struck);
            texts->addWidget(name);
            if (const std::optional<QString> variant = kitchen::variantLine(item)) {
                auto *size = textLabel(*variant, 13, QFont::Normal, cancelled ? AppColors::textMuted : AppColors::textSecondary);
                QFont sizeFont = size->font();
                sizeFont.setStrikeOut(cancelled);
                size->setFont(sizeFont);
                texts->addWidget(size);
            }
            if (const std::optional<QString> note = kitchen::noteTag(item)) {
                const QColor tone = cancelled ? AppColors::textMuted : AppColors::warning;
                auto *tag = badge(*note, tone, AppColors::withAlpha(tone, 0.12), 12);
                tag->setObjectName(QStringLiteral("KitchenItemNote"));
                tag->setWordWrap(true);
                // Lifts the fixed size that badge() sets, since a long note has to wrap within the
                // column.
                tag->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                texts->addWidget(tag);
            }
            row->addLayout(texts, 1);
            QAbstractButton *toggle = smallIconButton(cancelled ? kitchenicons::undo : kitchenicons::close,
                                                  cancelled ? AppColors::info : AppColors::error,
                                                  QStringLiteral("KitchenItemToggle"));
            // The status is the one the card was built with, and the state derives the opposite
            // from it. If either value is missing the click is dropped.
            const std::optional<QString> itemId = kitchen::textId(item);
            const std::optional<QString> status = kitchen::textId(item, "status");
            connect(toggle, &QAbstractButton::clicked, this, [this, itemId, status] {
                if (itemId && status)
                    _state->toggleItemStatus(*itemId, *status);
            });
            row->addWidget(toggle, 0, Qt::AlignTop);
            layout->addLayout(row);
        }
    }
    // Takes up the spare height when a neighbour makes the row taller, which keeps the action
    // buttons of a row in line at the bottom.
    layout->addStretch();

    // Only the exact status "pending" offers accepting, with "preparing" as the next status. Every
    // other value, a missing one included, offers finishing, with "done" as the next.
    const bool pending = jsonMember(order, "status") == Json("pending");
    auto *action = new QPushButton(pending ? QStringLiteral("รับออเดอร์") : QStringLiteral("ทำเสร็จแล้ว"));
    action->setObjectName(QStringLiteral("KitchenOrderAction"));
    action->setFixedHeight(36);
    action->setCursor(Qt::PointingHandCursor);
    action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                         " font-size: 14px; font-weight: 600; } QPushButton:hover { background: %3; }")
                              .arg(pending ? AppColors::darkTile.name() : AppColors::emerald.name(), AppColors::textOnBrand.name(),
                                   pending ? AppColors::darkTilePressed.name() : AppColors::success.name()));
    const QString next = pending ? QStringLiteral("preparing") : QStringLiteral("done");
    connect(action, &QPushButton::clicked, this, [this, orderId, next] {
        if (orderId)
            _state->updateOrderStatus(*orderId, next);
    });
    layout->addWidget(action);
    return card;
}

// The id is taken by value because the coroutine outlives the call that started it: the click
// handler returns while the dialog is still open.
QCoro::Task<> KitchenScreen::cancelOrder(QString orderId)
{
    QPointer<KitchenScreen> self(this);
    ResponsiveModalOptions options;
    // 0.35 * 255 is 89.25, cut to an alpha of 89.
    options.barrierColor = AppColors::black(int(0.35 * 255));
    const Json answer = co_await showResponsiveModal([] { return new KitchenCancelDialog; }, this, 380, options);
    // Anything but an explicit true counts as no. The screen is checked first, since _state is its
    // child and goes with it.
    if (!self || answer != Json(true))
        co_return;
    co_await _state->cancelOrder(orderId);
}

// Prints the kitchen ticket of one order and reports the outcome. The order is a copy, so a reload
// during printing does not change the ticket.
QCoro::Task<> KitchenScreen::printKitchenOrder(Json order)
{
    QPointer<KitchenScreen> self(this);
    const Json ticket = kitchen::kitchenTicket(order);
    const QString brandId = _brandId;
    const QString title = QStringLiteral("พิมพ์ออเดอร์ครัวไม่สำเร็จ");
    AppToast::show(this, QStringLiteral("กำลังส่งข้อมูลไปเครื่องปริ้นห้องครัว..."),
                   ToastOptions{true, std::nullopt, kitchenicons::hourglassTop});
    // The job owns copies of ticket and brand id and no pointer to the screen, so it can run on
    // after the screen has closed, and the failure dialog can be given the same job.
    PrintJob job = [ticket, brandId] { return PrinterService::printReceipt(ticket, brandId, false); };
    try {
        const PrintAttempt attempt = co_await PrintLoadingOverlay::runPrint(job, this);
        if (!self)
            co_return;
        if (attempt.isCompleted && attempt.success) {
            AppToast::success(this, QStringLiteral("สั่งปริ้นใบออเดอร์เข้าครัวสำเร็จ!"));
            co_return;
        }
        // Two kinds of failure reach this point. An attempt that did not complete hands its future
        // to the dialog; one that completed without success leaves this empty.
        std::optional<PrintResult> pending;
        if (!attempt.isCompleted)
            pending = attempt.future;
        co_await PrinterFailureDialog::show(brandId, this, job, title, pending);
    } catch (const std::exception &error) {
        qWarning().noquote() << "❌ [Kitchen Print Error]:" << error.what();
        // co_await is not allowed inside a catch handler, so the dialog is started without waiting
        // for it. The exception may arrive after the screen has gone, hence the check.
        if (self)
            PrinterFailureDialog::show(brandId, this, job, title);
    }
}

// Asks for confirmation and closes its modal with true or false; cancelOrder() waits for that
// value. The dialog sends nothing itself.
KitchenCancelDialog::KitchenCancelDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KitchenCancelDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KitchenCancelDialog { background: %1; }").arg(AppColors::surface.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(AppMetrics::spaceM);
    auto *head = new QHBoxLayout;
    auto *icon = new IconLabel(kitchenicons::cancel, 24, AppColors::error);
    icon->setTile(AppColors::withAlpha(AppColors::error, 0.1), 44, 12);
    icon->setFixedSize(44, 44);
    head->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(textLabel(QStringLiteral("ยกเลิกออเดอร์"), 18, QFont::Bold, AppColors::textPrimary));
    titles->addWidget(textLabel(QStringLiteral("โปรดยืนยันการยกเลิก"), 13, QFont::Normal, AppColors::textSecondary));
    head->addLayout(titles, 1);
    layout->addLayout(head);
    auto *question = textLabel(QStringLiteral("ต้องการยกเลิกออเดอร์นี้ทั้งหมดใช่หรือไม่?"), 15, QFont::Normal, AppColors::textPrimary);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("ปิด"));
    close->setObjectName(QStringLiteral("KitchenCancelClose"));
    close->setProperty("variant", QStringLiteral("secondary"));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(false)); });
    auto *confirm = new QPushButton(QStringLiteral("ยืนยันยกเลิก"));
    confirm->setObjectName(QStringLiteral("KitchenCancelConfirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                          " min-height: 40px; font-weight: 600; }")
                               .arg(AppColors::error.name(), AppColors::textOnBrand.name()));
    connect(confirm, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(true)); });
    buttons->addWidget(close, 1);
    buttons->addWidget(confirm, 1);
    layout->addLayout(buttons);
    // Focus given to the dialog lands on the close button, so pressing Enter straight away does
    // not cancel the order.
    setFocusProxy(close);
}

void KitchenCancelDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and the keypad's Enter click the focused push button and are used up here. With
        // no push button in focus they go to the base class like any other key.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace app
