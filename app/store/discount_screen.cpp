/*
 * Builds the discount page and keeps it in step with the back end: the session token comes first,
 * then one request for the rules and the products, then a grid of cards. render draws from the
 * stored rules, the search text and the scope, so typing and filtering send no request, while a
 * successful create or delete ends in a new fetch. The screen can be destroyed while a request or
 * dialog is pending, so the coroutines hold a QPointer to it and test that before they touch the
 * screen again.
 */
#include "app/store/discount_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/list_rows.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/list_rows.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/session/api_service.h"
#include "app/shell/shell_icons.h"
#include "app/store/add_discount_modal.h"
#include "app/store/discount_rules.h"
#include "app/store/store_icons.h"
#include "app/kit/scan_field.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

namespace {

// The fixed tile size lets the column count follow from the width alone: n tiles need 130n + 8(n -
// 1) pixels, so the count is (width + 8) / 138, rounded down.
constexpr int kTileWidth = 130;
constexpr int kTileHeight = 164;
constexpr int kTileGap = 8;

// The card is returned without a parent; the grid layout it is added to gives it one, and with
// that an owner.
QWidget *discountCard(const Json &rule, std::function<void()> onDelete)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("DiscountCard"));
    card->setShadowEnabled(false);
    card->setRadius(14);
    card->setBorderColour(AppColors::border);
    card->setPadding(QMargins(10, 10, 10, 10));
    card->setFixedSize(kTileWidth, kTileHeight);
    auto *column = new QVBoxLayout(card);
    column->setSpacing(4);
    const bool storeWide = isStoreWide(rule);
    auto *chip = new QLabel(storeWide ? QStringLiteral("ทั้งร้าน") : QStringLiteral("บางเมนู"));
    const QColor tint = storeWide ? AppColors::info : AppColors::purple;
    // HexArgb keeps the alpha in the colour text. Plain name() writes only red, green and blue,
    // which would make the chip's background solid.
    chip->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:1px 8px;font-size:11px;"
                                       "font-weight:600;")
                            .arg(AppColors::withAlpha(tint, 0.12).name(QColor::HexArgb), tint.name()));
    column->addWidget(chip, 0, Qt::AlignLeft);
    const Json &name = jsonMember(rule, "name");
    // Only a missing or null name gets the placeholder text.
    QLabel *title = textLabel(name.is_null() ? QStringLiteral("ไม่มีชื่อโปรโมชัน") : jsonText(name), 13, QFont::DemiBold,
                              AppColors::textPrimary);
    title->setWordWrap(true);
    // The tile cannot grow, so a long wrapped name is capped here to leave room for the amount,
    // the dates and the button.
    title->setMaximumHeight(38);
    column->addWidget(title);
    QLabel *amount = textLabel(discountAmountText(rule), 20, QFont::Bold, AppColors::brandDeep);
    amount->setObjectName(QStringLiteral("DiscountAmount"));
    column->addWidget(amount);
    auto *dates = new QHBoxLayout;
    dates->setSpacing(3);
    dates->addWidget(new IconLabel(StoreIcons::event, 12, AppColors::textSecondary));
    QLabel *range = textLabel(discountDateRangeLabel(rule), 10, QFont::Normal, AppColors::textSecondary);
    range->setObjectName(QStringLiteral("DiscountDates"));
    dates->addWidget(range, 1);
    column->addLayout(dates);
    column->addStretch(1);
    auto *remove = new QPushButton(QStringLiteral("ลบ"));
    remove->setObjectName(QStringLiteral("DiscountDelete"));
    takesNoKeyboard(remove);
    remove->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;"
                                         "padding:4px;font-weight:600;}")
                              .arg(AppColors::withAlpha(AppColors::error, 0.08).name(QColor::HexArgb),
                                   AppColors::error.name()));
    // With the card as context object the connection ends when the card is destroyed, so the
    // callback does not run for a card that is gone.
    QObject::connect(remove, &QPushButton::clicked, card, [onDelete = std::move(onDelete)] { onDelete(); });
    column->addWidget(remove);
    return card;
}

// The stretches of 1 above and 2 below set the block higher than the middle: of 300 spare pixels,
// 100 go above it and 200 below.
QWidget *emptyState(char16_t icon, const QString &title, const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new IconLabel(icon, 48, AppColors::textMuted), 0, Qt::AlignCenter);
    QLabel *heading = textLabel(title, 17, QFont::DemiBold, AppColors::textPrimary);
    heading->setObjectName(QStringLiteral("DiscountEmptyTitle"));
    column->addWidget(heading, 0, Qt::AlignCenter);
    column->addWidget(textLabel(text, 13, QFont::Normal, AppColors::textSecondary), 0, Qt::AlignCenter);
    column->addStretch(2);
    return box;
}

// The form's save: through the screen while it is shown.
QCoro::Task<bool> createThrough(QPointer<DiscountScreen> screen, Json body)
{
    // The form may call this after the screen has been destroyed; the save then counts as failed
    // and no request is sent.
    if (!screen)
        co_return false;
    co_return co_await screen->_createNewDiscount(std::move(body));
}

} // namespace

DiscountScreen::DiscountScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("ส่วนลดและโปรโมชัน"), QStringLiteral("จัดการแคมเปญส่วนลดสำหรับร้านค้า"),
                     ShellIcons::localOffer, QStringLiteral("discount"), parent)
{
    setObjectName(QStringLiteral("DiscountScreen"));
    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 8, 0, 0);
    auto *bar = new QHBoxLayout;
    _searchField = new QLineEdit;
    typeScansInto(_searchField);
    _searchField->setObjectName(QStringLiteral("DiscountSearch"));
    _searchField->setPlaceholderText(QStringLiteral("ค้นหาโปรโมชัน..."));
    // The search runs over the rules already loaded, at each change of the text.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        _search = text;
        render();
    });
    bar->addWidget(_searchField, 1);
    _filterButton = new QToolButton;
    _filterButton->setObjectName(QStringLiteral("DiscountFilter"));
    _filterButton->setToolTip(QStringLiteral("ตัวกรองโปรโมชัน"));
    // The text is a glyph of the icon font, which the style sheet in setScopeFilter selects for
    // this button.
    _filterButton->setText(QString(QChar(StoreIcons::filterList)));
    _filterButton->setFixedSize(42, 42);
    _filterButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(_filterButton);
    for (const auto &[label, value] : {std::pair{"ทั้งหมด", "all"}, {"ทั้งร้าน", "store"}, {"เฉพาะเมนู", "specific"}}) {
        QAction *action = menu->addAction(QString::fromUtf8(label));
        action->setCheckable(true);
        // The scope is kept as the action's data, since setScopeFilter compares that, not the Thai
        // label, to decide which entry is ticked.
        action->setData(QString::fromLatin1(value));
        // A click on a checkable action flips its tick by itself; setScopeFilter then sets all
        // ticks anew, so choosing the active scope again leaves it ticked.
        connect(action, &QAction::triggered, this, [this, scope = QString::fromLatin1(value)] { setScopeFilter(scope); });
    }
    _filterButton->setMenu(menu);
    bar->addWidget(_filterButton);
    column->addLayout(bar);

    _gridArea = new QWidget;
    _grid = new QGridLayout(_gridArea);
    _grid->setContentsMargins(0, 4, 0, 92);
    _grid->setSpacing(kTileGap);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("DiscountGrid"));
    // The grid area follows the width of the viewport, which is why resizeEvent and render can
    // take the column count from its width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_gridArea);
    column->addWidget(scroll, 1);
    _empty = new QWidget;
    // render casts this layout back to QVBoxLayout, so its type must stay the same in both places.
    new QVBoxLayout(_empty);
    // The empty state can be pulled down too, so it sits in a scrolling area of its own.
    auto *emptyScroll = new QScrollArea;
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setWidget(_empty);
    column->addWidget(emptyScroll, 1);
    // Both areas need the pull, because render shows either the grid or the empty state, not both.
    for (QScrollArea *area : {scroll, emptyScroll})
        new PullToRefresh(area, [this] { return _handleRefresh(); });
    // This call also runs render, so it has to come after the menu, the grid and the empty area
    // exist.
    setScopeFilter(QStringLiteral("all"));

    addFloatingButton([this] { _openAddDiscountModal(); });
    showLoading();
    // A constructor cannot await, so the first load goes on by itself and reports its outcome on
    // the page.
    _loadSessionAndFetch();
}

void DiscountScreen::setScopeFilter(const QString &scope)
{
    _scope = scope;
    for (QAction *action : _filterButton->menu()->actions())
        action->setChecked(action->data().toString() == scope);
    const bool filtered = scope != QLatin1String("all");
    _filterButton->setStyleSheet(
        QStringLiteral("QToolButton{font-family:'Material Icons';font-size:22px;border-radius:12px;border:1px solid %1;"
                       "background:%2;color:%3;} QToolButton::menu-indicator{image:none;}")
            .arg(AppColors::border.name(), filtered ? AppColors::darkTile.name() : AppColors::surface.name(),
                 filtered ? AppColors::amberLight.name() : AppColors::textPrimary.name()));
    // The new scope takes effect on the loaded rules at once, without a request.
    render();
}

QCoro::Task<> DiscountScreen::_loadSessionAndFetch()
{
    QPointer<DiscountScreen> self(this);
    std::optional<QString> token;
    // An exception is treated like a missing token: both lead to the failure page, which is given
    // this same method to run again.
    try {
        token = co_await inventoryToken();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!token) {
        showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), [this] { _loadSessionAndFetch(); });
        co_return;
    }
    // fetchDiscounts sends the stored token, so it must be set before that call.
    _token = *token;
    co_await fetchDiscounts();
}

// This is not a coroutine itself. It returns the task of the load it picks, so whoever awaits the
// pull waits until that load has ended.
QCoro::Task<> DiscountScreen::_handleRefresh()
{
    if (_token.isEmpty())
        return _loadSessionAndFetch();
    return fetchDiscounts();
}

QCoro::Task<> DiscountScreen::fetchDiscounts()
{
    QPointer<DiscountScreen> self(this);
    showLoading();
    bool ok = false;
    // A reply that is not accepted throws nothing here and so shows this text; for an exception
    // loadFailureText supplies the text instead.
    QString failure = QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต");
    try {
        const InventoryReply reply =
            co_await sendInventoryRequest("GET", ApiService::baseUrl() + QStringLiteral("/discounts"), _token);
        if (!self)
            co_return;
        if (reply.accepted()) {
            // A missing or null list counts as empty. A value of another type, such as an object
            // under "products", makes the whole reply a failure rather than passing for a store
            // without products.
            const auto listOrEmpty = [&reply](const char *key) {
                const Json &value = jsonMember(reply.body, key);
                if (!value.is_null() && !value.is_array())
                    throw InventoryError(QStringLiteral("ข้อมูลตอบกลับจากเซิร์ฟเวอร์ไม่ถูกต้อง"));
                return value.is_array() ? value : Json::array();
            };
            const Json discounts = listOrEmpty("discounts");
            _products = listOrEmpty("products");
            _masterProducts = listOrEmpty("product_master");
            // The rules are replaced last, after all three lists have passed the check, so a
            // malformed reply leaves the previous rules in place.
            _discounts.assign(discounts.begin(), discounts.end());
            ok = true;
        }
    } catch (const std::exception &error) {
        failure = loadFailureText(error, failure);
    }
    // The test inside the try block is skipped when the request throws, so the screen has to be
    // checked again here.
    if (!self)
        co_return;
    if (!ok) {
        showFailure(failure, [this] { fetchDiscounts(); });
        co_return;
    }
    // The cards are rebuilt before the content is shown, so the page does not reappear with the
    // old ones.
    render();
    showContent();
    _searchField->setFocus();
}

void DiscountScreen::resizeEvent(QResizeEvent *event)
{
    StoreAdminPage::resizeEvent(event);
    const int columns = std::max(1, (_gridArea->width() + kTileGap) / (kTileWidth + kTileGap));
    // Cards are rebuilt only when the column count changes. Widths from 544 to 681 all give 4
    // columns, so dragging a window edge within that range creates no widgets.
    if (columns != _renderedColumns)
        render();
}

// Rebuilds everything from _discounts, _search and _scope. The widgets hold no state of their own
// that has to survive, so it can be called after any change of these three.
void DiscountScreen::render()
{
    clearLayout(_grid);
    auto *emptyLayout = static_cast<QVBoxLayout *>(_empty->layout());
    clearLayout(emptyLayout);
    const Json all(_discounts);
    const std::vector<Json> shown = filterDiscounts(discountMaps(all), _search, _scope);
    // The first text is for a store that has no rules yet, the second for a search or scope that
    // leaves none of them.
    if (_discounts.empty())
        emptyLayout->addWidget(emptyState(ShellIcons::localOffer, QStringLiteral("ยังไม่มีโปรโมชัน"),
                                          QStringLiteral("กดปุ่ม + ด้านล่างขวาเพื่อสร้างโปรโมชันแรกของคุณ")));
    else if (shown.empty())
        emptyLayout->addWidget(emptyState(theme::MaterialIcons::search, QStringLiteral("ไม่พบโปรโมชันที่ค้นหา"),
                                          QStringLiteral("ลองเปลี่ยนคำค้นหาดูอีกครั้ง")));
    // The whole scroll area is switched, not just its content; otherwise the hidden one would
    // still take its share of the column. From the content the steps go to the viewport and then
    // to the scroll area. The grid needs one step more, because a layout's parentWidget is the
    // widget it lays out.
    _empty->parentWidget()->parentWidget()->setVisible(shown.empty());
    _grid->parentWidget()->parentWidget()->parentWidget()->setVisible(!shown.empty());
    const int columns = std::max(1, (_gridArea->width() + kTileGap) / (kTileWidth + kTileGap));
    // Kept for resizeEvent to compare with.
    _renderedColumns = columns;
    int index = 0;
    for (const Json &rule : shown) {
        const std::optional<QString> id = discountIdOf(rule);
        // The id is captured by value because the filtered rules are local and gone by the time
        // the button is clicked.
        QWidget *card = discountCard(rule, [this, id] {
            // A rule without an id cannot be named in the delete call.
            if (id)
                _deleteDiscount(*id);
        });
        // With 4 columns the sixth card has index 5 and lands in row 1, column 1, both counted
        // from 0.
        _grid->addWidget(card, index / columns, index % columns);
        ++index;
    }
    _grid->setRowStretch(_grid->rowCount(), 1);
    _grid->setColumnStretch(columns, 1);
}

QCoro::Task<> DiscountScreen::_openAddDiscountModal()
{
    QPointer<DiscountScreen> self(this);
    // The form works on copies, so a reload that replaces the members does not change the products
    // under an open form.
    const Json products = _products;
    const Json master = _masterProducts;
    ResponsiveModalOptions options;
    // A tap beside the form must not close it, as that would drop what has been entered.
    options.barrierDismissible = false;
    // The callback holds a guarded pointer instead of this, since it may be called after the
    // screen is gone.
    AddDiscountModal::SaveCallback save = [self](Json body) { return createThrough(self, std::move(body)); };
    ModalBuilder builder = [products, master, save]() -> QWidget * {
        return new AddDiscountModal(save, products, master);
    };
    co_await showResponsiveModal(std::move(builder), this, 800, options);
}

QCoro::Task<bool> DiscountScreen::_createNewDiscount(Json body)
{
    QPointer<DiscountScreen> self(this);
    try {
        const InventoryReply reply =
            co_await sendInventoryRequest("POST", ApiService::baseUrl() + QStringLiteral("/discounts"), _token, body);
        if (!self)
            co_return false;
        // A refusal is thrown so that it takes the same path as a failed connection: an error
        // toast, then false to the form.
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการบันทึก")));
        AppToast::success(this, QStringLiteral("บันทึกโปรโมชันสำเร็จแล้ว"));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("บันทึกไม่สำเร็จ: ") + inventoryErrorMessage(error));
        co_return false;
    }
    // The reload is not awaited, so the form gets its answer without waiting for the new list.
    if (self)
        fetchDiscounts();
    co_return true;
}

// The id is taken by value because the card that passed it can be destroyed while the dialog or
// the request is pending.
QCoro::Task<> DiscountScreen::_deleteDiscount(QString id)
{
    QPointer<DiscountScreen> self(this);
    const bool yes = co_await confirmDialog(
        this, StoreIcons::deleteOutline, QStringLiteral("ยืนยันการลบ"), QStringLiteral("ต้องการลบโปรโมชันนี้ออกจากระบบใช่ไหม?"),
        QStringLiteral("ข้อมูลที่ลบแล้วไม่สามารถกู้คืนได้ โปรดตรวจสอบให้แน่ใจก่อนดำเนินการ"), QStringLiteral("ยกเลิก"),
        QStringLiteral("ลบโปรโมชัน"), true);
    if (!self || !yes)
        co_return;
    try {
        // Encoding keeps characters such as & and # inside the parameter: "a&b" is sent as
        // "a%26b". The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
        const QString url = ApiService::baseUrl() + QStringLiteral("/discounts?id=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(id));
        const InventoryReply reply = co_await sendInventoryRequest("DELETE", url, _token);
        if (!self)
            co_return;
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธคำสั่งลบ")));
        AppToast::success(this, QStringLiteral("ลบโปรโมชันเรียบร้อยแล้ว"));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("ลบไม่สำเร็จ: ") + inventoryErrorMessage(error));
        // After a failure the cards stay as they are and no reload is made.
        co_return;
    }
    if (self)
        co_await fetchDiscounts();
}

} // namespace app::store
