/*
 * Shows the order being sold as a card with a header, scrolling lines and a payment footer, and
 * keeps a selection mode for removing several lines at once. Data enters through setInputs, which
 * calls rebuild when the signature of what is shown differs; rebuild drops the widgets and makes
 * new ones from `_inputs`, `_selectMode` and `_selectedIndices`. Order and payment actions go out
 * through callbacks. Taps that change the selection wait for a zero timer, since a rebuild removes
 * the very widget that is reporting the tap. Line positions are indices into the list from
 * shownItems.
 */
#include "app/pos/cart_panel.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/kit/elided_label.h"
#include "app/kit/glyph_icon.h"
#include "app/kit/press_guard.h"
#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/cart_item_row.h"
#include "app/pos/cart_item.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/pos/pos_tour_targets.h"
#include "app/pos/pos_view_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

// The tooltip doubles as the accessible name, because the button's text is just an icon glyph. The
// sheet's height of 32 plus a 1 pixel border above and below makes the fixed 34, and the radius of
// 17 is half of that, which gives the circle; change these together.
QPushButton *circleButton(char16_t glyph, const QString &tooltip, const QString &name, const QColor &colour = PosColors::ink)
{
    auto *button = new QPushButton(QString(QChar(glyph)));
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFont(AppFonts::icon(18));
    button->setFixedSize(34, 34);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px;"
                                         " padding: 0; min-height: 32px; max-height: 32px; font-family: 'Material Icons'; }"
                                         "QPushButton:pressed { background: %4; }")
                              .arg(AppColors::surface.name(), colour.name(), AppColors::border.name(),
                                   AppColors::divider.name()));
    return button;
}

// A header button whose tap drops a list of entries below it.
QPushButton *menuButton(char16_t glyph, const QString &tooltip, const QString &name,
                        const QList<std::pair<QString, std::function<void()>>> &entries, QWidget *owner)
{
    auto *button = circleButton(glyph, tooltip, name);
    // The menu is a child of its button, so it goes away with the header when the panel is
    // rebuilt.
    auto *menu = new QMenu(button);
    menu->setObjectName(name + QStringLiteral("Menu"));
    for (const auto &[text, action] : entries) {
        QAction *entry = menu->addAction(text);
        entry->setObjectName(text);
        // `owner` is the connection's context: once it is destroyed, the entry no longer runs its
        // action.
        QObject::connect(entry, &QAction::triggered, owner, action);
    }
    // Makes the menu reachable from the button through a property, as a QObject pointer.
    button->setProperty("menuObject", QVariant::fromValue<QObject *>(menu));
    // popup returns at once instead of waiting for a choice. The menu opens 4 pixels below the
    // button, so at y = 38 for a height of 34.
    QObject::connect(button, &QPushButton::clicked, button, [button, menu] {
        menu->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
    });
    return button;
}

// The object names of both texts derive from `name`: "CartVatLine" gives "CartVatLineLabel" and
// "CartVatLineAmount".
QWidget *summaryLine(const QString &label, const QString &amount, bool emphasised, const QString &name)
{
    auto *line = new QWidget;
    line->setObjectName(name);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = posText(label, emphasised ? 14 : 13, emphasised ? 800 : 600,
                         emphasised ? AppColors::textPrimary : AppColors::textMuted);
    left->setObjectName(name + QStringLiteral("Label"));
    auto *right = posText(amount, emphasised ? 15 : 14, emphasised ? 800 : 700, AppColors::textPrimary);
    right->setObjectName(name + QStringLiteral("Amount"));
    row->addWidget(left, 1);
    row->addWidget(right);
    return line;
}

} // namespace

// The margin of 1 keeps the children off the border that paintEvent draws. The layout starts
// empty, which setInputs takes as the sign that nothing has been built yet.
CartPanel::CartPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CartPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(1, 1, 1, 1);
    _layout->setSpacing(0);
}

// Measures the whole window and not the panel, so 768 pixels of window count as wide however
// narrow the cart is. The result is part of the signature in setInputs, so crossing the limit
// takes effect with the next inputs.
bool CartPanel::wide() const
{
    return window()->width() >= 768;
}

void CartPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the 1 pixel border on pixel centres, where it draws sharp.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = wide() ? 28 : 20;
    painter.setPen(QPen(AppColors::border, 1));
    painter.setBrush(AppColors::surface);
    painter.drawRoundedRect(card, radius, radius);
    if (_selectMode) {
        // The header turns light red in selection mode.
        painter.save();
        // The band is the same rounded card drawn again under a clip, so its top corners follow
        // the border while its lower edge is straight. The 64 matches the fixed height set in
        // buildHeader.
        painter.setClipRect(QRectF(card.left(), card.top(), card.width(), 64));
        painter.setBrush(PosColors::redPale);
        painter.drawRoundedRect(card, radius, radius);
        painter.restore();
    }
}

// The one place that decides which lines are on show. A selected table order comes first, whatever
// the view mode; the tables view without a selection shows nothing; otherwise it is the walk-in
// cart. A value that is not a list reads as empty, so callers can index the result by size alone.
Json CartPanel::shownItems() const
{
    if (!_inputs.selectedTableOrder.is_null()) {
        const Json &items = jsonMember(_inputs.selectedTableOrder, "order_items");
        return items.is_array() ? items : Json::array();
    }
    if (_inputs.viewMode == QLatin1String("tables"))
        return Json::array();
    return _inputs.cartItems.is_array() ? _inputs.cartItems : Json::array();
}

// Leaves out cancelled lines: of three lines with the second cancelled, it gives 0 and 2. An entry
// that is not a map counts as selectable.
QList<int> CartPanel::selectablePositions() const
{
    QList<int> positions;
    const Json items = shownItems();
    for (int i = 0; i < int(items.size()); ++i)
        if (!(items[std::size_t(i)].is_object() && isCancelledItem(items[std::size_t(i)])))
            positions << i;
    return positions;
}

void CartPanel::setInputs(const CartPanelInputs &inputs)
{
    _inputs = inputs;
    // The screen refreshes often (its poll among others): the panel is rebuilt only when what it shows
    // changed, so the list keeps its place; the actions are the newest either way.
    Json signature = Json::array({inputs.viewMode.toStdString(), inputs.selectedTableOrder, inputs.cartItems,
                                  inputs.paymentMethod.toStdString(), inputs.rawTotal, inputs.payableAmount,
                                  inputs.vatRate, inputs.vatMode.toStdString(), inputs.subtotalBeforeVat,
                                  inputs.vatAmount, inputs.totalWithVat, inputs.splitPeople, inputs.showProductImages,
                                  inputs.inSheet, inputs.hasPausedBills, wide()});
    // Functions cannot be compared, so the signature records just whether each of these is set.
    // That is what decides which header buttons appear.
    for (const auto &offered : {bool(inputs.onCancelTableOrder), bool(inputs.onPrintKitchen), bool(inputs.onClearCart),
                                bool(inputs.onMoveTable), bool(inputs.onMergeTable), bool(inputs.onHoldAction)})
        signature.push_back(offered);
    // shownItems reads `_inputs`, so this has to come after the assignment above. One flag per
    // line is added, because whether a line has options can change while the line itself stays the
    // same.
    const Json items = shownItems();
    for (int i = 0; i < int(items.size()); ++i)
        signature.push_back(inputs.hasItemOptions ? inputs.hasItemOptions(i) : false);
    // An empty layout means nothing was built yet, so the first inputs are drawn even if the
    // signatures should agree.
    if (signature == _signature && _layout->count() > 0)
        return;
    _signature = std::move(signature);
    rebuild();
}

// Starts with nothing selected. The mode is not part of the signature, so this calls rebuild
// directly; the same holds for the other methods that change the selection.
void CartPanel::enterSelectMode()
{
    _selectMode = true;
    _selectedIndices.clear();
    rebuild();
}

// The selection is cleared on the way out, since its positions would mean other lines once the
// cart has changed.
void CartPanel::leaveSelectMode()
{
    _selectMode = false;
    _selectedIndices.clear();
    rebuild();
}

// `position` is an index into shownItems. The rebuild replaces the row that was tapped, so this
// must not run from within that row's own event handler.
void CartPanel::toggle(int position)
{
    if (_selectedIndices.contains(position))
        _selectedIndices.remove(position);
    else
        _selectedIndices.insert(position);
    rebuild();
}

// A partial selection is completed first and cleared only on the next tap: with 0 and 2 selectable
// and 0 selected, one call gives 0 and 2, another gives none.
void CartPanel::toggleAll()
{
    const QList<int> selectable = selectablePositions();
    // all_of is true for an empty list, so the emptiness test is needed to keep "all selected"
    // false when there is nothing to select.
    const bool all = !selectable.isEmpty() && std::all_of(selectable.begin(), selectable.end(),
                                                          [this](int p) { return _selectedIndices.contains(p); });
    if (all)
        _selectedIndices.clear();
    else
        for (int position : selectable)
            _selectedIndices.insert(position);
    rebuild();
}

// Removes the selected lines one after another, waiting for each. The panel may be rebuilt or
// destroyed during a wait, so everything the loop needs is copied into locals first and `self` is
// checked before the panel is touched again.
QCoro::Task<> CartPanel::confirmRemoval()
{
    QPointer<CartPanel> self(this);
    QList<int> positions = _selectedIndices.values();
    // Positions 0, 2 and 3 are removed as 3, 2, 0.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    const auto remove = _inputs.onRemoveItem;
    for (int position : positions) {
        // Highest first: removing one line never moves another still to be removed.
        if (remove)
            co_await remove(position);
    }
    // Selection mode may have ended during the waits, for instance because the list ran empty; a
    // second leave would only rebuild for nothing.
    if (self && self->_selectMode)
        self->leaveSelectMode();
}

namespace {
// A new child widget counts as hidden until it is first shown, so isHidden alone cannot tell it
// from one hidden on purpose. The explicit show/hide attribute makes that difference, and widgets
// hidden on purpose stay so. Layout items without a widget, such as stretches, are passed over.
void showLaidOut(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *widget = layout->itemAt(i)->widget();
            widget && !(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden()))
            widget->show();
}
} // namespace

// The scroll position must be read before the layout is cleared, because it lives in the old
// scroll area. Updates are off in between so the half-built panel is not painted; both ways out of
// this method have to turn them on again.
void CartPanel::rebuild()
{
    const int scrollValue = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    setUpdatesEnabled(false);
    clearLayout(_layout);
    // Both pointers refer to widgets that were just cleared. They stay null where the new build
    // has no such part: an empty cart has neither, and selection mode has no pay button.
    _scroll = nullptr;
    _payButton = nullptr;
    const bool tableOrder = !_inputs.selectedTableOrder.is_null();
    const Json items = shownItems();
    const int shown = int(items.size());
    _layout->addWidget(buildHeader(tableOrder, shown));

    // An empty cart gets the header and a centred message, but no list and no footer, so there is
    // nothing to pay with.
    if (shown == 0) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("CartEmpty"));
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        auto *icon = new QLabel(QString(QChar(PosIcons::receiptLong)));
        icon->setFont(AppFonts::icon(52));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::border.name()));
        column->addWidget(icon);
        auto *text = posText(QStringLiteral("ยังไม่มีรายการ"), 14, 500, AppColors::textMuted);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        _layout->addWidget(empty, 1);
        // Leaving calls rebuild, which would re-enter this method, hence the timer.
        // `_leavePending` keeps further rebuilds from queuing a second one before the first has
        // run.
        if (_selectMode && !_leavePending) {
            // Nothing left to select: selection mode ends by itself after this frame.
            _leavePending = true;
            QPointer<CartPanel> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self)
                    return;
                self->_leavePending = false;
                // The mode is tested again, since it may have been left by hand before the timer
                // fired.
                if (self->_selectMode)
                    self->leaveSelectMode();
            });
        }
        showLaidOut(_layout);
        setUpdatesEnabled(true);
        return;
    }

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("CartItemList"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, which together with the missing horizontal bar
    // makes long names wrap or clip instead of scrolling sideways.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(14, 4, 14, 8);
    rows->setSpacing(8);
    const bool isWide = wide();
    for (int position = 0; position < shown; ++position) {
        // Each row gets its own copy of the line and callbacks, so it does not depend on the local
        // `items` after this loop.
        CartRowInputs row;
        row.item = items[std::size_t(position)];
        row.position = position;
        row.tableOrder = tableOrder;
        row.wide = isWide;
        row.selectMode = _selectMode;
        row.selected = _selectedIndices.contains(position);
        row.showProductImages = _inputs.showProductImages;
        row.hasOptions = _inputs.hasItemOptions ? _inputs.hasItemOptions(position) : false;
        row.formatCurrency = _inputs.formatCurrency;
        row.onAddTopping = _inputs.onAddTopping;
        row.onEditOptions = _inputs.onEditOptions;
        QPointer<CartPanel> self(this);
        // The row calls this from its mouse handler, and the toggle rebuilds the panel and with it
        // the row. Waiting one turn lets the handler finish first; `self` covers a panel that is
        // gone by then.
        row.toggle = [self, position] {
            if (self)
                QTimer::singleShot(0, self, [self, position] {
                    if (self)
                        self->toggle(position);
                });
        };
        rows->addWidget(new CartItemRow(row));
    }
    // With few lines the stretch takes the remaining height, so rows keep their size and stay at
    // the top.
    rows->addStretch(1);
    _scroll->setWidget(list);
    _layout->addWidget(_scroll, 1);
    _layout->addWidget(buildFooter());
    // The new list takes the old one's place before anything else runs: a tap that follows at once lands on
    // the row that was under the finger. A layout shows what it was given only a turn later, so it is shown
    // here; laid out now, its range is known (one not yet on screen waits a turn).
    showLaidOut(_layout);
    // The outer layout goes first because it gives the scroll area its size; the list is then laid
    // out inside it.
    _layout->activate();
    list->layout()->activate();
    _scroll->verticalScrollBar()->setValue(scrollValue);
    // A scroll bar cuts a value down to its range: asked for 300 while the range still ends at 0,
    // it stays at 0. The value then differs and is set once more a turn later. If the list really
    // became shorter, the second try simply ends at the new bottom.
    if (_scroll->verticalScrollBar()->value() != scrollValue)
        QTimer::singleShot(0, _scroll, [scroll = QPointer<QScrollArea>(_scroll), scrollValue] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrollValue);
        });
    setUpdatesEnabled(true);
}

// The mark is made at kPayMarkSize, the same size buildFooter sets as the button's icon size, so
// the two must stay equal for it to be drawn unscaled.
QIcon CartPanel::payMark(bool promptPay)
{
    return glyphIcon(promptPay ? PosIcons::qrCode : PosIcons::checkCircle, AppColors::textOnBrand, kPayMarkSize);
}

// Builds the title and, to its right, the buttons that the current state allows. Selection mode
// returns early with just "select all" and close; otherwise each button depends on its callback,
// on the number of lines shown, or on whether a table order is open.
QWidget *CartPanel::buildHeader(bool tableOrder, int shown)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("CartHeader"));
    header->setFixedHeight(64);
    auto *row = new QHBoxLayout(header);
    // In a sheet the right margin is 16 + 34 = 50 instead of 14, which keeps a strip the width of
    // one round button free at that edge.
    row->setContentsMargins(16, 10, _inputs.inSheet ? 16 + 34 : 14, 10);
    row->setSpacing(8);
    auto *icon = new QLabel(QString(QChar(_selectMode ? PosIcons::checklist : PosIcons::wallet)));
    icon->setFont(AppFonts::icon(18));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(36, 36);
    icon->setStyleSheet(QStringLiteral("color: white; border-radius: 18px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                       " stop:0 %1, stop:1 %2);")
                            .arg(_selectMode ? PosColors::red.lighter(115).name() : AppColors::darkTilePressed.name(),
                                 _selectMode ? PosColors::red.name() : PosColors::ink.name()));
    row->addWidget(icon);
    auto *title = posText(_selectMode ? QStringLiteral("เลือกลบรายการ") : QStringLiteral("สรุปยอด"), 17, 800,
                          _selectMode ? PosColors::red : AppColors::textPrimary);
    title->setObjectName(QStringLiteral("CartTitle"));
    row->addWidget(title);
    if (tableOrder && !_selectMode) {
        auto *chip = new ElidedLabel(tableTitle(jsonText(_inputs.selectedTableOrder, "table_label")));
        chip->setObjectName(QStringLiteral("CartTableChip"));
        // Its room is in its margins, not a style-sheet padding: the label measures and cuts its text by its
        // margins, and a padding it does not know of cut the last figure ("โต๊ะ 6" read "โต๊ะ ϵ").
        chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px;"
                                           " font-size: 12px; font-weight: 700;")
                                .arg(PosColors::orangeDeep.name(), PosColors::orangePale.name()));
        chip->setContentsMargins(9, 2, 9, 2);
        // Its whole label when the header has room; cut only when the header is narrower than its buttons.
        chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        chip->setMinimumWidth(30);
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    QPointer<CartPanel> self(this);
    // Turns a panel method into a click handler that runs one turn later. The methods passed in
    // rebuild the panel, which removes the button or menu whose signal is still being delivered.
    auto later = [self](std::function<void(CartPanel *)> run) {
        return [self, run] {
            QTimer::singleShot(0, self, [self, run] {
                if (self)
                    run(self);
            });
        };
    };

    if (_selectMode) {
        const QList<int> selectable = selectablePositions();
        // The same test as in toggleAll, so the button's text tells what the next tap will do:
        // clear when everything selectable is selected, else select all.
        const bool all = !selectable.isEmpty() && std::all_of(selectable.begin(), selectable.end(),
                                                              [this](int p) { return _selectedIndices.contains(p); });
        auto *toggleAllButton = new QPushButton(all ? QStringLiteral("ยกเลิกเลือก") : QStringLiteral("เลือกทั้งหมด"));
        toggleAllButton->setObjectName(QStringLiteral("CartSelectAllButton"));
        toggleAllButton->setCursor(Qt::PointingHandCursor);
        toggleAllButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                                      " font-size: 13px; font-weight: 700; padding: 4px 8px; min-height: 0; }")
                                           .arg(PosColors::red.name()));
        connect(toggleAllButton, &QPushButton::clicked, this, later([](CartPanel *panel) { panel->toggleAll(); }));
        row->addWidget(toggleAllButton);
        auto *close = circleButton(PosIcons::close, QStringLiteral("ยกเลิกโหมดเลือกรายการ"),
                                   QStringLiteral("CartLeaveSelectButton"), PosColors::red);
        connect(close, &QPushButton::clicked, this, later([](CartPanel *panel) { panel->leaveSelectMode(); }));
        row->addWidget(close);
        return header;
    }

    const CartPanelInputs &in = _inputs;
    if (in.onPrintKitchen && shown > 0) {
        auto *button = circleButton(PosIcons::print, QStringLiteral("พิมพ์ออเดอร์ครัว"), QStringLiteral("CartKitchenButton"));
        // Called without a check, because this button exists only when the callback is set.
        connect(button, &QPushButton::clicked, this, [run = in.onPrintKitchen] { run(); });
        actOncePerDoubleClick(button);
        row->addWidget(button);
    }
    // The split button depends on the lines alone, so its callback is tested at the tap.
    if (shown > 0) {
        auto *button = circleButton(PosIcons::group, QStringLiteral("หารบิลตามจำนวนคน"), QStringLiteral("CartSplitButton"));
        connect(button, &QPushButton::clicked, this, [run = in.onSplitBill] {
            if (run)
                run();
        });
        row->addWidget(button);
    }
    // The menu lists only the actions that are set, and is left out when neither is.
    if (tableOrder && (in.onMoveTable || in.onMergeTable)) {
        QList<std::pair<QString, std::function<void()>>> entries;
        if (in.onMoveTable)
            entries.append({QStringLiteral("ย้ายโต๊ะ"), in.onMoveTable});
        if (in.onMergeTable)
            entries.append({QStringLiteral("รวมโต๊ะ"), in.onMergeTable});
        row->addWidget(menuButton(PosIcons::swap, QStringLiteral("จัดการโต๊ะ"), QStringLiteral("CartTableMenuButton"),
                                  entries, this));
    }
    // Shared by the two removal menus below. Entering selection mode rebuilds the header, and with
    // it the menu this is chosen from, so it has to be put off.
    auto enterSelect = later([](CartPanel *panel) { panel->enterSelectMode(); });
    if (in.onClearCart && shown > 0) {
        row->addWidget(menuButton(PosIcons::deleteOutline, QStringLiteral("จัดการลบรายการ"),
                                  QStringLiteral("CartRemoveMenuButton"),
                                  {{QStringLiteral("ลบทั้งหมด"), in.onClearCart}, {QStringLiteral("ลบบางรายการ"), enterSelect}},
                                  this));
    }
    // Holding applies to walk-in carts. With lines and paused bills both present there are two
    // possible actions, so a menu sends 1 to hold the cart or 2 to recall a bill into it. With
    // just one of them present a single button sends 0.
    if (in.onHoldAction && !tableOrder && (shown > 0 || in.hasPausedBills)) {
        const auto hold = in.onHoldAction;
        if (shown > 0 && in.hasPausedBills) {
            row->addWidget(menuButton(PosIcons::pause, QStringLiteral("จัดการบิลพักค้าง"), QStringLiteral("CartHoldMenuButton"),
                                      {{QStringLiteral("พักบิลใหม่"), [hold] { hold(1); }},
                                       {QStringLiteral("เรียกคืน (รวมสินค้า)"), [hold] { hold(2); }}},
                                      this));
        } else {
            // The condition above already ensures paused bills when no line is shown, so an empty
            // cart can only mean recall. The button sends 0 for hold and recall alike; the
            // receiver has to tell them apart by the state of the cart.
            const bool recall = shown == 0;
            auto *button = new QPushButton(QString(QChar(recall ? PosIcons::playArrow : PosIcons::pause)) + QLatin1Char(' ') +
                                           (recall ? QStringLiteral("เรียกคืนบิล") : QStringLiteral("พักบิล")));
            button->setObjectName(QStringLiteral("CartHoldButton"));
            button->setCursor(Qt::PointingHandCursor);
            button->setFixedHeight(34);
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 17px;"
                                                 " padding: 0 12px; font-size: 13px; font-weight: 700; min-height: 34px; max-height: 34px; }")
                                      .arg(recall ? PosColors::blue.name() : PosColors::amber.name()));
            connect(button, &QPushButton::clicked, this, [hold] { hold(0); });
            row->addWidget(button);
        }
    }
    // Unlike the walk-in removal menu, this one does not ask for lines, so an empty table order
    // can still be cancelled.
    if (tableOrder && in.onCancelTableOrder) {
        row->addWidget(menuButton(PosIcons::deleteOutline, QStringLiteral("จัดการยกเลิกรายการโต๊ะ"),
                                  QStringLiteral("CartTableRemoveMenuButton"),
                                  {{QStringLiteral("ลบทั้งหมด"), in.onCancelTableOrder},
                                   {QStringLiteral("ลบบางรายการ"), enterSelect}},
                                  this));
    }
    return header;
}

// In selection mode the footer holds just cancel and confirm, and `_payButton` stays null.
// Otherwise it shows the payment method, the sums and the pay button. The sums arrive ready in
// `_inputs`; apart from the share per person nothing is calculated here.
QWidget *CartPanel::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("CartFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(8);
    const bool isWide = wide();
    QPointer<CartPanel> self(this);

    if (_selectMode) {
        auto *row = new QHBoxLayout;
        auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline, isWide ? 48 : 46);
        cancel->setObjectName(QStringLiteral("CartSelectCancelButton"));
        // With three lines selected the button carries "(3)"; with none it is disabled and its
        // text asks for a selection.
        const int count = int(_selectedIndices.size());
        auto *confirm = posButton(QString(QChar(PosIcons::deleteOutline)) + QLatin1Char(' ') +
                                      (count > 0 ? QStringLiteral("ยืนยันลบ (%1)").arg(count) : QStringLiteral("เลือกลบรายการ")),
                                  PosButtonKind::Danger, isWide ? 48 : 46);
        confirm->setObjectName(QStringLiteral("CartConfirmRemoveButton"));
        confirm->setEnabled(count > 0);
        row->addWidget(cancel, 1);
        row->addWidget(confirm, 2);
        connect(cancel, &QPushButton::clicked, this, [self] {
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->leaveSelectMode();
            });
        });
        // The removal runs on as a coroutine after this handler returns; nobody waits for its
        // task, so it checks for itself whether the panel still exists.
        connect(confirm, &QPushButton::clicked, this, [self] {
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->confirmRemoval();
            });
        });
        column->addLayout(row);
        return footer;
    }

    const auto money = _inputs.formatCurrency ? _inputs.formatCurrency : [](double v) { return QString::number(v); };
    // Payment method switch.
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("CartPaymentSwitch"));
    segments->setAttribute(Qt::WA_StyledBackground);
    segments->setStyleSheet(QStringLiteral("#CartPaymentSwitch { background: %1; border-radius: 14px; }")
                                .arg(PosColors::greyPale.name()));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(4, 4, 4, 4);
    segmentRow->setSpacing(4);
    // The first entry of each is the value compared with `paymentMethod` and handed to the
    // callback; the second is what the cashier reads. A payment method that is neither leaves both
    // segments inactive.
    const QList<std::tuple<QString, QString, char16_t, QString>> methods{
        {QStringLiteral("cash"), QStringLiteral("เงินสด"), PosIcons::wallet, QStringLiteral("CartCashSegment")},
        {QStringLiteral("promptpay"), QStringLiteral("พร้อมเพย์"), PosIcons::qrCode, QStringLiteral("CartPromptPaySegment")}};
    for (const auto &[value, label, glyph, name] : methods) {
        const bool active = _inputs.paymentMethod == value;
        const QColor colour = !active ? AppColors::textMuted
                                      : value == QLatin1String("promptpay") ? PosColors::blue : PosColors::ink;
        auto *segment = new QPushButton(label);
        segment->setObjectName(name);
        segment->setProperty("active", active);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFixedHeight(38);
        segment->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 11px;"
                                              " font-size: 14px; font-weight: 700; padding: 0; min-height: 36px; max-height: 36px; }")
                                   .arg(active ? AppColors::textOnBrand.name() : QStringLiteral("transparent"), colour.name(),
                                        active ? AppColors::border.name() : QStringLiteral("transparent")));
        segment->setText(QString(QChar(glyph)) + QLatin1Char(' ') + label);
        segment->setText(label);
        // The glyph needs the icon font while the label keeps the text font, so it is a small
        // label of its own laid over the button at a fixed place.
        auto *mark = new QLabel(QString(QChar(glyph)), segment);
        mark->setFont(AppFonts::icon(16));
        mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
        // Lets a tap on the glyph through to the button below it.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->move(12, 10);
        // The segment does not change its own look: the new method comes back through setInputs,
        // where it alters the signature and triggers a rebuild.
        connect(segment, &QPushButton::clicked, this, [run = _inputs.onPaymentMethodChanged, value] {
            if (run)
                run(value);
        });
        segmentRow->addWidget(segment, 1);
    }
    column->addWidget(segments);

    // No VAT lines at a rate of 0. With "included" the first line is the value without the tax
    // already in the prices; with "excluded" the tax comes on top and a total is added, for
    // example 100, 7 and 107. Another mode would get the wording of "excluded" but no total line.
    if (_inputs.vatRate > 0) {
        const bool included = _inputs.vatMode == QLatin1String("included");
        column->addWidget(summaryLine(included ? QStringLiteral("มูลค่าก่อน VAT") : QStringLiteral("ยอดก่อน VAT"),
                                      money(_inputs.subtotalBeforeVat), false, QStringLiteral("CartSubtotalLine")));
        column->addWidget(summaryLine(QStringLiteral("VAT ") + view::vatRateText(_inputs.vatRate) + QStringLiteral("% (") +
                                          (included ? QStringLiteral("รวมในราคา") : QStringLiteral("คิดเพิ่ม")) +
                                          QStringLiteral(")"),
                                      money(_inputs.vatAmount), false, QStringLiteral("CartVatLine")));
        if (_inputs.vatMode == QLatin1String("excluded"))
            column->addWidget(summaryLine(QStringLiteral("ยอดรวม VAT"), money(_inputs.totalWithVat), true,
                                          QStringLiteral("CartTotalWithVatLine")));
    }
    // One person needs no share, and the test also keeps a count of 0 out of the division. A
    // payable amount of 300 for 3 people shows 100 each.
    if (_inputs.splitPeople > 1)
        column->addWidget(summaryLine(QStringLiteral("หาร %1 คน · คนละ").arg(_inputs.splitPeople),
                                      money(_inputs.payableAmount / _inputs.splitPeople), true,
                                      QStringLiteral("CartSplitLine")));

    auto *net = new QHBoxLayout;
    auto *netLabel = posText(QStringLiteral("ยอดสุทธิ ") +
                                 (_inputs.paymentMethod == QLatin1String("cash") ? QStringLiteral("(ปัดเศษ)") : QString()),
                             12, 600, AppColors::textMuted);
    netLabel->setObjectName(QStringLiteral("CartNetLabel"));
    net->addWidget(netLabel, 1, Qt::AlignBottom);
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    // The sum before adjustment is shown struck through only when it differs: 99.50 against a
    // payable 100 shows both, equal sums show one figure.
    if (_inputs.rawTotal != _inputs.payableAmount) {
        auto *raw = posText(money(_inputs.rawTotal), 12, 500, AppColors::textMuted);
        raw->setObjectName(QStringLiteral("CartRawTotal"));
        QFont font = raw->font();
        font.setStrikeOut(true);
        raw->setFont(font);
        amounts->addWidget(raw, 0, Qt::AlignRight);
    }
    auto *payable = posText(money(_inputs.payableAmount), isWide ? 28 : 26, 800, AppColors::textPrimary);
    payable->setObjectName(QStringLiteral("CartPayable"));
    amounts->addWidget(payable, 0, Qt::AlignRight);
    net->addLayout(amounts);
    column->addLayout(net);

    // The payment method decides the button's text, colour and mark together, while the tap runs
    // the same callback for either.
    const bool promptPay = _inputs.paymentMethod == QLatin1String("promptpay");
    _payButton = posButton(promptPay ? QStringLiteral("แสดง QR") : QStringLiteral("รับชำระเงิน"),
                           promptPay ? PosButtonKind::Blue : PosButtonKind::Dark, isWide ? 48 : 46);
    // The mark is the button's icon: in its text the glyph would be drawn in the text face, which lacks it.
    _payButton->setIcon(payMark(promptPay));
    _payButton->setIconSize(QSize(kPayMarkSize, kPayMarkSize));
    _payButton->setObjectName(QStringLiteral("CartPayButton"));
    // Each rebuild makes a new button, so the tour key has to be attached again here.
    PosTourTargets::mark(_payButton, _inputs.payButtonTourKey);
    connect(_payButton, &QPushButton::clicked, this, [run = _inputs.onPay] {
        if (run)
            run();
    });
    column->addWidget(_payButton);
    return footer;
}

} // namespace app::pos
