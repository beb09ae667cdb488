/*
 * Lays out the sales screen of the till and keeps it in step with PosScreenState. A change signal
 * from the state leads to refresh, which copies the state into input structs for the top bar, the
 * grid or table list, and the cart; the callbacks in those structs send taps back to the state,
 * closing the loop. The state is started at the first show and disposed of in the destructor,
 * before Qt deletes the children. Dialogs and lookups are coroutines, so code that touches the
 * screen after a co_await checks a QPointer first, as the screen may have been deleted during the
 * wait.
 */
#include "app/pos/pos_screen.h"

#include "app/core/currency_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/kit/press_scale_effect.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_field.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/barcode_scanner_modal.h"
#include "app/pos/cart_panel.h"
#include "app/pos/mobile_bottom_cart.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_item_dialogs.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/pos_style.h"
#include "app/pos/pos_top_bar.h"
#include "app/pos/pos_top_notice.h"
#include "app/pos/product_grid.h"
#include "app/pos/product_options.h"
#include "app/pos/session_ended_strip.h"
#include "app/pos/split_bill_dialog.h"
#include "app/pos/table_list.h"
#include "app/store/table_qr_modal.h"
#include "app/pos/table_selector_modal.h"
#include "app/session/storage_service.h"
#include "app/shell/sign_out.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

// One opener shared by every sales screen in the process. It is empty until setDrawerOpener is
// called, so callers test it before use.
PosScreen::DrawerOpener &drawerOpener()
{
    static PosScreen::DrawerOpener opener;
    return opener;
}

// A plain function, so it can be stored in the input structs and outlive the screen that handed it
// out.
QString money(double value)
{
    return CurrencyHelper::format(value);
}

// The white card that holds the catalogue or the table list.
class LeftCard : public QWidget {
public:
    using QWidget::QWidget;
    // applyLayout sets this again at each resize: 32 for a window of 768 px or more, 16 below
    // that.
    qreal radius = 32;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppColors::border, 1));
        painter.setBrush(AppColors::surface);
        // A 1 px pen is centred on its path, so the half pixel inset keeps the whole border inside
        // the widget and sharp. A card 100 px wide gets its path from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

// The mobile cart sheet: the cart panel with a round close button at its top right.
class CartSheet : public QWidget {
public:
    // The layout makes the panel a child of the sheet, so the panel is deleted with it. The height
    // is fixed when the sheet is opened.
    CartSheet(CartPanel *panel, int height) : _height(height)
    {
        setObjectName(QStringLiteral("MobileCartSheet"));
        // The cart on show is the one a scan adds to.
        letScansThrough(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        auto *close = posCloseButton(QStringLiteral("MobileCartClose"));
        // A child outside the layout, so that it floats over the panel; resizeEvent has to place
        // it by hand.
        close->setParent(this);
        close->setFixedSize(28, 28);
        // The shared style is adapted by text replacement to suit the smaller button. If
        // posCloseButton stops naming 18px, this quietly changes nothing.
        close->setStyleSheet(close->styleSheet().replace(QStringLiteral("18px"), QStringLiteral("14px")));
        connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        // Has no default value and is used unchecked by resizeEvent, so it must be set before the
        // sheet is shown.
        _close = close;
    }
    // The sheet reports the same height for whatever width a layout offers, so the modal's width
    // does not alter it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return _height; }
    QSize sizeHint() const override { return QSize(400, _height); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Keeps 10 px to the right edge and 18 px to the top. In a sheet 400 px wide the 28 px
        // button starts at x = 362.
        _close->move(width() - 10 - _close->width(), 8 + 10);
        // The panel covers the same area, so the button must stay above it to be seen and clicked.
        _close->raise();
    }

private:
    int _height;
    QPushButton *_close;
};

// Asks whether the cashier keeps serving the selected table when going back to the catalogue.
class KeepTableDialog : public QWidget {
public:
    // Closes with a JSON boolean: true to stay with the table, false for a walk-in sale.
    // askKeepTableOnSwitch reads exactly these two values.
    explicit KeepTableDialog(const QString &label)
    {
        setObjectName(QStringLiteral("KeepTableDialog"));
        PosDialogBody *body = nullptr;
        auto *layout = posDialogFrame(this, QMargins(22, 22, 22, 18), 14, &body);
        layout->addWidget(posDialogHeader(PosIcons::table, QStringLiteral("เพิ่มสินค้าเข้าโต๊ะ?"), QString(), PosColors::orange));
        auto *text = posText(tableTitle(label) + QStringLiteral("\nต้องการสั่งอาหารเข้าโต๊ะนี้ต่อหรือไม่?"), 14,
                             500, AppColors::textSecondary);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *buttons = new QHBoxLayout;
        auto *walkIn = posButton(QStringLiteral("หน้าร้าน"), PosButtonKind::Outline);
        walkIn->setObjectName(QStringLiteral("KeepTableWalkIn"));
        auto *keep = posButton(QStringLiteral("โต๊ะเดิม"), PosButtonKind::Dark);
        keep->setObjectName(QStringLiteral("KeepTableKeep"));
        buttons->addWidget(walkIn, 1);
        buttons->addWidget(keep, 1);
        layout->addLayout(buttons);
        connect(walkIn, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(false)); });
        connect(keep, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(true)); });
        // Enter gives the same answer as the button that keeps the table.
        body->setOnEnter([this] { ResponsiveModal::pop(this, Json(true)); });
    }
};

// Null, blank text and the word "null" in any letter case count as no barcode, so " NULL " gives
// false. productsShown uses this to hide products sold by scanning.
bool hasBarcode(const Json &product)
{
    const Json &barcode = jsonMember(product, "barcode");
    if (barcode.is_null())
        return false;
    const QString text = jsonText(barcode).trimmed();
    return !text.isEmpty() && text.toLower() != QLatin1String("null");
}

} // namespace

// Takes effect on screens already open too, since the menu button looks the opener up at each tap.
void PosScreen::setDrawerOpener(DrawerOpener opener)
{
    drawerOpener() = std::move(opener);
}

PosScreen::PosScreen(const QString &brandId, QWidget *parent) : PosScreen(brandId, Options{}, parent) {}

// Builds the widgets first, then connects the state, and fills everything at the end, so the first
// refresh finds each widget in place. The state and the notices are children of the screen.
PosScreen::PosScreen(const QString &brandId, Options options, QWidget *parent)
    : QWidget(parent), _options(options), _state(new PosScreenState(brandId, this)), _notices(new PosNotices(this))
{
    setObjectName(QStringLiteral("PosScreen"));
    // A child widget does not paint its Window colour by itself; without this the page colour set
    // below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, PosColors::page);
    setPalette(palette);
    _state->setView(this);

    // Not in a layout of the screen: applyLayout sets its geometry, which is how the content is
    // centred.
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("PosContent"));
    _row = new QHBoxLayout(_content);
    _row->setSpacing(24);

    auto *left = new QWidget;
    _leftColumn = new QVBoxLayout(left);
    _leftColumn->setContentsMargins(0, 0, 0, 0);
    _leftColumn->setSpacing(0);
    _topBar = new PosTopBar;
    _leftColumn->addWidget(_topBar);
    _leftColumn->addSpacing(14);
    _leftColumn->addWidget(new SessionEndedStrip);
    auto *card = new LeftCard;
    _leftCard = card;
    // Shows one of its two pages at a time; refresh picks the page from the view mode.
    _leftStack = new QStackedLayout(card);
    _grid = new ProductGrid;
    _tableList = new TableList;
    _leftStack->addWidget(_grid);
    _leftStack->addWidget(_tableList);
    _leftColumn->addWidget(card, 1);
    _bottomCart = new MobileBottomCart;
    _leftColumn->addWidget(_bottomCart);
    // Stretch 7 to 4 with the cart panel: 1100 px to share gives about 700 and 400, as far as size
    // limits allow. When the cart panel is hidden, the left column gets the whole row.
    _row->addWidget(left, 7);
    _cartPanel = new CartPanel;
    _row->addWidget(_cartPanel, 4);

    connect(_state, &PosScreenState::changed, this, &PosScreen::refresh);
    connect(_state, &PosScreenState::catalogueChanged, this, [this] {
        // Must come before refresh. The generation is part of the key there, and without a new one
        // a product edited in place could leave the old filtered list in use.
        ++_catalogueGeneration;
        refresh();
    });
    // Pictures arrive one product at a time: the grid takes them in batches.
    _pictureRefresh.setSingleShot(true);
    _pictureRefresh.setInterval(250);
    connect(&_pictureRefresh, &QTimer::timeout, this, [this] {
        ++_catalogueGeneration;
        refresh();
    });
    // A running timer is not restarted, so a steady stream of pictures still redraws about every
    // 250 ms instead of putting the redraw off until the stream ends.
    connect(_state, &PosScreenState::productImageCached, this, [this] {
        if (!_pictureRefresh.isActive())
            _pictureRefresh.start();
    });
    // One animation serves both the cart panel and the bottom cart; _bounceTarget says which of
    // them is being scaled.
    _bounce = new QVariantAnimation(this);
    _bounce->setDuration(PosScreenState::kCartBounceMs);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // The control points of the standard CSS ease-in-out curve.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    _bounce->setEasingCurve(easeInOut);
    connect(_bounce, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The target may have lost its effect, in which case the cast gives null and the step is
        // skipped.
        if (_bounceTarget)
            if (auto *effect = qobject_cast<PressScaleEffect *>(_bounceTarget->graphicsEffect()))
                effect->setScale(value.toDouble());
    });
    // The growing half ends at 1.03 or 1.05 and must keep its effect for the way back; only a run
    // that ends at 1.0 removes it.
    connect(_bounce, &QVariantAnimation::finished, this, [this] {
        if (_bounce->endValue().toDouble() != 1.0)
            return;
        // Back at rest: no effect left to draw through.
        _cartPanel->setGraphicsEffect(nullptr);
        // Both carts are cleared, since the layout may have switched between them during the
        // bounce. Qt deletes the effect it replaces.
        _bottomCart->setGraphicsEffect(nullptr);
    });
    connect(_state, &PosScreenState::cartBounceChanged, this, &PosScreen::setBounce);
    // The payment key is not marked here: cartInputs passes it to the cart panel for its pay
    // button.
    _tourTargets.mark(_topBar->menuButton(), _tourTargets.menu);
    _tourTargets.mark(_topBar->modeSwitch(), _tourTargets.tabs);
    _tourTargets.mark(_topBar->qrButton(), _tourTargets.qr);
    _tourTargets.mark(_grid->searchBar(), _tourTargets.search);
    _tourTargets.mark(_grid->categories(), _tourTargets.categories);
    _tourTargets.mark(_grid->view(), _tourTargets.products);
    _tourTargets.mark(_bottomCart, _tourTargets.cart);
    // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
    // being awaited.
    connect(_bottomCart, &QAbstractButton::clicked, this, [this] { _showMobileCartModal(); });
    takeScansInto(this, _grid->barcodeField());
    // A non-empty text refuses the scan and tells the cashier why; an empty one lets it through.
    // Payment is tested first, so its message wins when both reasons hold.
    refuseScansWhile(this, [this] {
        // A line added while the paid cart is stored would go with the cart's reset.
        if (_state->_isProcessingPayment)
            return QStringLiteral("กำลังบันทึกการขาย รอสักครู่ แล้วจึงสแกนสินค้า");
        // A table's order chosen on the tables view is the cart there: which bill the code is for is the
        // cashier's to say. A table just paid is chosen only until its receipt ends, as a scan ends it.
        if (_state->_viewMode == QLatin1String("tables") && !_state->_selectedTableOrder.is_null()
            && !_state->_tablePaidOnReceipt)
            return QStringLiteral("เลือกโต๊ะไว้อยู่ กลับไปที่หน้า POS ก่อน แล้วจึงสแกนสินค้า");
        return QString();
    });
    // From the tables view (the till stays there after a table is paid), a scan starts the walk-in sale.
    showScanView(this, [this] {
        if (_state->_viewMode == QLatin1String("tables"))
            _state->_handleTabChange(QStringLiteral("pos"));
    });
    // The layout comes first because refresh fills either the cart panel or the bottom cart
    // depending on _wide. applyLayout refreshes only when _wide changes, hence the call after it.
    applyLayout();
    refresh();
}

// The state and the notices are still alive here, as Qt deletes children only after this body has
// run.
PosScreen::~PosScreen()
{
    // Close-down in order: poll, notice, connectivity, notifiers, realtime.
    _state->dispose();
    _notices->hide();
}

// Show events come again whenever the screen is hidden and shown, so _started lets only the first
// one start the state and the session check.
void PosScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _state->start();
    if (_options.checkSession)
        checkSession();
}

// Goes to the login page only when the token was read without error, is missing or empty, and the
// keychain is readable. In the other cases the screen stays, so a passing keychain fault does not
// interrupt the till.
QCoro::Task<> PosScreen::checkSession()
{
    QPointer<PosScreen> self(this);
    std::optional<QString> token;
    try {
        token = co_await StorageService::getToken();
    } catch (const std::exception &error) {
        // A token that cannot be read now is no proof the session is gone.
        qWarning().noquote() << "[POS] token check failed:" << error.what();
        co_return;
    }
    if (!self || (token && !token->isEmpty()))
        co_return;
    if (!StorageService::isSessionReadable()) {
        // A locked or absent keychain: the session may well be in it, and it is asked again later.
        qWarning().noquote() << "[POS] the keychain is not ready: the sales screen stays";
        co_return;
    }
    // Signed in by the preferences only: without a session nothing here can load, so sign in again.
    qWarning().noquote() << "[POS] no session for the sales screen: back to the login page";
    // Awaited before the login page is opened, so the cached startup session is dealt with first.
    co_await StorageService::cacheStartupSession(_state->brandId(), false);
    if (!self)
        co_return;
    SignOut::showLoginPage();
}

void PosScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

// Wide or narrow is decided by the window's width, the content by the screen's own; the two differ
// when the screen does not fill the window. With 1600 px and a content width of 1400, the content
// starts at x = 100.
void PosScreen::applyLayout()
{
    const int width = this->width();
    const bool wide = PosScreenState::isWideLayout(window()->width());
    const int contentWidth = PosScreenState::contentWidth(width);
    _content->setGeometry((width - contentWidth) / 2, 0, contentWidth, height());
    if (wide)
        _row->setContentsMargins(24, 16, 24, 24);
    else
        _row->setContentsMargins(8, 8, 8, 8);
    static_cast<LeftCard *>(_leftCard)->radius = window()->width() >= 768 ? 32 : 16;
    // _wide is set before refresh, which chooses the cart by it. The cart about to appear is thus
    // filled before it is made visible.
    if (wide != _wide) {
        _wide = wide;
        refresh();
    }
    _cartPanel->setVisible(_wide);
    _bottomCart->setVisible(!_wide);
}

// Called with true to swell the cart and false to let it settle. Without an effect the cart is
// already at rest, so false has nothing to do.
void PosScreen::setBounce(bool bouncing)
{
    QWidget *target = _wide ? static_cast<QWidget *>(_cartPanel) : _bottomCart;
    auto *effect = qobject_cast<PressScaleEffect *>(target->graphicsEffect());
    if (!effect) {
        if (!bouncing)
            return;
        effect = new PressScaleEffect(target);
        target->setGraphicsEffect(effect);
    }
    // From wherever the last change left it, so a bounce cut short turns back smoothly.
    _bounce->stop();
    // Set before the new run, because the valueChanged handler scales whichever widget this names.
    _bounceTarget = target;
    _bounce->setStartValue(effect->scale());
    // A wide panel interrupted at 1.02 on its way to 1.03 runs from 1.02 back to 1.0, without a
    // jump.
    _bounce->setEndValue(bouncing ? (_wide ? 1.03 : 1.05) : 1.0);
    _bounce->start();
}

// Works on a copy, so the added topping category never enters the state's own list.
Json PosScreen::categoriesShown() const
{
    Json categories = _state->_categories.is_array() ? _state->_categories : Json::array();
    const Json standalone = _state->_standaloneToppingProducts();
    if (standalone.is_array() && !standalone.empty()) {
        const bool present = std::any_of(categories.begin(), categories.end(), [](const Json &category) {
            return jsonText(category, "id") == QLatin1String("topping_cat");
        });
        // Added only when there are toppings sold on their own and the store has no category with
        // this id, so the tab is not shown twice.
        if (!present)
            categories.push_back(Json{{"id", "topping_cat"}, {"name", "ท็อปปิ้ง"}});
    }
    return categories;
}

// Returns pointers, not copies. They point into the state's product list and into _shownToppings,
// so they hold only until either list is replaced; refresh watches the first through its key.
std::vector<const Json *> PosScreen::productsShown()
{
    const QString selected = _state->_selectedCategoryId;
    const bool all = selected == QLatin1String("ALL");
    std::vector<const Json *> shown;
    auto take = [&](const Json &product) {
        const QString category = jsonText(product, "category_id");
        // "ALL" means everything but toppings: a product in topping_cat is left out there and
        // appears only when that category is chosen.
        const bool inCategory = all ? category != QLatin1String("topping_cat") : category == selected;
        if (!inCategory)
            return;
        // This hides the product from the grid only. _handleBarcodeScan searches the full list, so
        // it can still be sold by its code.
        if (!_state->_showBarcodeProducts && hasBarcode(product))
            return;
        shown.push_back(&product);
    };
    if (_state->_products.is_array())
        for (const Json &product : _state->_products)
            take(product);
    // Kept in a member because the returned pointers refer to it; a local list would be gone when
    // the method returns.
    _shownToppings = _state->_standaloneToppingProducts();
    if (_shownToppings.is_array())
        for (const Json &product : _shownToppings)
            take(product);
    return shown;
}

// Removing the last item of a selected table's order also cancels that order; a walk-in cart is
// simply left empty.
QCoro::Task<> PosScreen::removeItem(int index, bool inSheet)
{
    // Every change goes through the state, which redraws the screen and an open sheet.
    Q_UNUSED(inSheet);
    QPointer<PosScreen> self(this);
    // A plain pointer is enough: the state is a child of the screen, so it lives as long as the
    // check on self succeeds.
    PosScreenState *state = _state;
    co_await state->_handleCartItemRemove(index);
    if (!self)
        co_return;
    if (!state->_selectedTableOrder.is_null() && state->_totalItems() == 0)
        co_await state->_onCancelOrderClick(true);
}

// Serves both the side panel and the mobile sheet. Callbacks for actions that do not apply are
// left unset: moving and merging need a selected table, while holding and clearing need the pos
// view without one. Clearing also needs a cart with items.
CartPanelInputs PosScreen::cartInputs(bool inSheet)
{
    PosScreenState *s = _state;
    // Taken once, so that the raw total, VAT and payable amount given to the panel belong to the
    // same calculation.
    const CartTotals totals = s->totals();
    const bool tableSelected = !s->_selectedTableOrder.is_null();
    const bool posMode = s->_viewMode == QLatin1String("pos");
    QPointer<PosScreen> self(this);
    CartPanelInputs in;
    in.viewMode = s->_viewMode;
    in.selectedTableOrder = s->_selectedTableOrder;
    in.cartItems = s->_cartItems;
    in.paymentMethod = s->_paymentMethod;
    in.rawTotal = totals.rawTotal;
    in.payableAmount = totals.payableAmount;
    in.vatRate = totals.vatRate;
    in.vatMode = totals.vatMode;
    in.subtotalBeforeVat = totals.subtotalBeforeVat;
    in.vatAmount = totals.vatAmount;
    in.totalWithVat = totals.totalWithVat;
    in.splitPeople = s->_splitPeople;
    in.showProductImages = s->_showProductImages;
    in.inSheet = inSheet;
    in.onRemoveItem = [self, inSheet](int index) -> QCoro::Task<> {
        if (self)
            return self->removeItem(index, inSheet);
        // The caller awaits a task even when the screen has gone, so it gets one that finishes at
        // once.
        return []() -> QCoro::Task<> { co_return; }();
    };
    if (!posMode)
        in.onCancelTableOrder = [self] {
            if (self)
                self->_state->_onCancelOrderClick();
        };
    if (s->_totalItems() >= 1)
        in.onPrintKitchen = [self] {
            if (self)
                self->_state->_printCurrentKitchenOrder();
        };
    if (posMode && !tableSelected && s->_cartItems.is_array() && !s->_cartItems.empty())
        in.onClearCart = [self] {
            if (self)
                self->_state->_onCancelOrderClick();
        };
    in.onPaymentMethodChanged = [self](const QString &method) {
        if (self)
            self->_state->setState([state = self->_state, method] { state->_paymentMethod = method; });
    };
    in.onPay = [self, inSheet] {
        if (!self)
            return;
        // The sheet is closed before payment begins, so the payment's own windows do not open over
        // it. The panel is checked because the sheet may already have closed.
        if (inSheet && self->_sheetPanel)
            ResponsiveModal::pop(self->_sheetPanel);
        self->_state->_onMainPaymentClick();
    };
    in.onSplitBill = [self] {
        if (self)
            self->_showSplitBillDialog();
    };
    if (tableSelected) {
        in.onMoveTable = [self] {
            if (self)
                self->_state->_showTableActionDialog(QStringLiteral("move"));
        };
        in.onMergeTable = [self] {
            if (self)
                self->_state->_showTableActionDialog(QStringLiteral("merge"));
        };
    }
    in.onAddTopping = [self](int index) {
        if (self)
            self->_state->_onAddToppingToCartItem(index);
    };
    in.onEditOptions = [self](int index) {
        if (self)
            self->_state->_onEditCartItemOptions(index);
    };
    in.hasItemOptions = [self](int index) { return self && self->_state->_hasItemOptions(index); };
    in.formatCurrency = money;
    if (posMode && !tableSelected)
        in.onHoldAction = [self](int mode) {
            if (self)
                self->_state->_handleSmartHoldAction(mode);
        };
    in.hasPausedBills = s->_hasPausedBills;
    in.payButtonTourKey = _tourTargets.payment;
    return in;
}

// Runs after every state change, so it must stay cheap: the costly filtering of products is
// skipped while its key is unchanged. Only the left view on show is given new inputs.
void PosScreen::refresh()
{
    PosScreenState *s = _state;
    QPointer<PosScreen> self(this);
    // Read once, so the count on the top bar matches the table list below.
    const Json groups = s->_unpaidTableOrders();

    PosTopBarInputs bar;
    bar.viewMode = s->_viewMode;
    bar.tableGroupCount = groups.is_array() ? int(groups.size()) : 0;
    bar.onMenu = [self] {
        if (self && drawerOpener())
            drawerOpener()(self, self->_state->brandId());
    };
    bar.onModeChange = [self](const QString &mode) {
        if (self)
            self->_state->_handleTabChange(mode);
    };
    bar.onTableQr = [self] {
        if (self)
            self->_openTableSelector();
    };
    _topBar->setInputs(bar);

    if (s->_viewMode == QLatin1String("tables")) {
        TableListInputs list;
        list.tableOrders = groups;
        list.selectedTableOrder = s->_selectedTableOrder;
        list.onSelectTableOrder = [self](const Json &group) {
            if (self)
                self->_state->_selectTableOrder(group);
        };
        list.formatCurrency = money;
        list.unreachable = s->_openOrdersUnreachable;
        _tableList->setInputs(list);
        _leftStack->setCurrentWidget(_tableList);
    } else {
        // The catalogue is filtered again only when what it depends on changed.
        // The list's storage is part of the key: the grid points into it, never past a replacement.
        const void *storage = s->_products.is_array() && !s->_products.empty() ? &s->_products.front() : nullptr;
        // After two catalogue changes with no category chosen the key begins "2|ALL|". Choosing a
        // category changes the second part and filters again; adding to the cart changes no part,
        // so the last list is used again.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(_catalogueGeneration)
                                .arg(s->_selectedCategoryId)
                                .arg(s->_showBarcodeProducts)
                                .arg(quintptr(s->_products.size()))
                                .arg(quintptr(storage));
        if (key != _shownKey) {
            _shownKey = key;
            _shownProducts = productsShown();
        }
        ProductGridInputs grid;
        grid.categoryItems = categoriesShown();
        grid.selectedCategoryId = s->_selectedCategoryId;
        grid.onCategorySelected = [self](const QString &id) {
            if (self)
                self->_state->setState([state = self->_state, id] { state->_selectedCategoryId = id; });
        };
        // Copies the pointers, not the products, which keeps a refresh light for a long catalogue.
        grid.productRefs = _shownProducts;
        grid.onProductTap = [self](const Json &product) {
            if (self)
                self->_state->_handleProductClick(product);
        };
        // An empty object stands in for the price once the screen has gone.
        grid.calculatePrice = [self](const Json &product, const QString &size) {
            return self ? self->_state->_calculatePrice(product, size).toJson() : Json::object();
        };
        grid.formatCurrency = money;
        grid.showImages = s->_showProductImages;
        grid.showNames = s->_showProductNames;
        grid.onCameraPressed = [self] {
            if (self)
                BarcodeScannerModal::show(self, [self](const QString &code) {
                    if (self)
                        self->_handleBarcodeScan(code);
                });
        };
        grid.onBarcodeSubmitted = [self](const QString &code) {
            if (self)
                self->_handleBarcodeScan(code);
        };
        grid.productSize = s->_productSize;
        _grid->setInputs(std::move(grid));
        _leftStack->setCurrentWidget(_grid);
    }

    // Only the cart in use is filled; the bottom cart needs no more than the item count and the
    // payable amount.
    if (_wide)
        _cartPanel->setInputs(cartInputs(false));
    else
        _bottomCart->setValues(s->_totalItems(), s->_payableAmount(), money);
    // An open sheet has a panel of its own, so it is filled whichever layout is in use.
    if (_sheetPanel)
        _sheetPanel->setInputs(cartInputs(true));
}

// Looks through all products, whatever category is chosen, and takes the first whose barcode or
// sku equals the code exactly: "abc-1" does not find "ABC-1". A blank code is ignored.
void PosScreen::_handleBarcodeScan(const QString &code)
{
    if (code.trimmed().isEmpty())
        return;
    const Json wanted(code.toStdString());
    Json found;
    if (_state->_products.is_array())
        for (const Json &product : _state->_products)
            if (jsonMember(product, "barcode") == wanted || jsonMember(product, "sku") == wanted) {
                // A copy, so the product outlasts any change to the list while the click is
                // handled.
                found = product;
                break;
            }
    if (!found.is_null()) {
        _state->_handleProductClick(found);
        showPosToast(QStringLiteral("เพิ่ม ") + jsonText(found, "name") + QStringLiteral(" ลงตะกร้าแล้ว"), true);
    } else {
        showPosToast(QStringLiteral("ไม่พบสินค้ารหัส: ") + code, false);
    }
    // Cleared whether or not the product was found, so the next code does not get appended to this
    // one.
    _grid->barcodeField()->clear();
}

// No answer from the dialog leaves the earlier number of people as it was.
QCoro::Task<> PosScreen::_showSplitBillDialog()
{
    QPointer<PosScreen> self(this);
    const std::optional<int> people =
        co_await SplitBillDialog::show(this, _state->_splitPeople, _state->_payableAmount(), money);
    if (!self || !people)
        co_return;
    _state->setState([state = _state, count = *people] { state->_splitPeople = count; });
}

// Waits for the selector only. The table's QR window is started by onChosen through a zero timer,
// on a later turn of the event loop, and runs as its own task.
QCoro::Task<> PosScreen::_openTableSelector()
{
    QPointer<PosScreen> self(this);
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto onChosen = [self](const Json &table) {
        // After the selector has gone.
        QTimer::singleShot(0, self, [self, table] {
            if (self)
                self->_showTableQrModal(table);
        });
    };
    co_await TableSelectorModal::show(this, _state, std::move(onChosen));
}

// The table is taken by value because the coroutine still reads it after several waits, when a
// caller's reference could be gone.
QCoro::Task<> PosScreen::_showTableQrModal(Json table)
{
    QPointer<PosScreen> self(this);
    QString brandId = _state->brandId().trimmed();
    // The state's brand id is preferred and the stored one is the fallback; with neither, no
    // request can be built and the cashier is told to sign in again.
    if (brandId.isEmpty()) {
        brandId = (co_await StorageService::getBrandId()).trimmed();
        if (!self)
            co_return;
    }
    if (brandId.isEmpty()) {
        showPosToast(QStringLiteral("ไม่พบรหัสร้านค้า กรุณาเข้าสู่ระบบใหม่"), false);
        co_return;
    }
    const std::optional<QString> authToken = co_await _state->getValidToken();
    if (!self)
        co_return;
    store::TableQrRequest request;
    const QString label = jsonText(table, "label");
    request.tableLabel = label.isEmpty() ? QStringLiteral("ไม่ทราบ") : label;
    // No built-in passcode: a table without one shows the table link until tokens are generated.
    request.accessToken = jsonText(table, "access_token").trimmed();
    request.brandId = brandId;
    request.tableId = jsonText(table, "id");
    request.tokens = PosScreenState::_tableTokens(table);
    // A missing token does not stop the window from opening; it is passed on as empty text.
    request.authToken = authToken.value_or(QString());
    request.qrMode = _state->tableQrMode();
    const QString storeName = jsonText(_state->_brand, "name");
    request.storeName = storeName.isEmpty() ? QStringLiteral("ร้านของคุณ") : storeName;
    // Not a coroutine itself: it returns the task of showPrinterFailure, so its captures need not
    // live on while that task waits.
    request.onPrintFailure = [self, brandId](QString title, PrintJob retry,
                                             std::optional<PrintResult> pending) -> QCoro::Task<> {
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return self->showPrinterFailure(brandId, std::move(retry), std::move(title), std::move(pending));
    };
    co_await store::TableQrModal::show(this, request);
    if (!self)
        co_return;
    // Tokens may have been generated in the window, so the data is fetched again however it was
    // closed.
    co_await _state->_fetchPosData();
}

// Opens the cart as a sheet over the narrow layout and stays suspended until it closes. Meanwhile
// refresh and the state's hook both reach the sheet through _sheetPanel.
QCoro::Task<> PosScreen::_showMobileCartModal()
{
    QPointer<PosScreen> self(this);
    auto *panel = new CartPanel;
    // Set before the panel is shown, since the sheet's pay button closes the sheet through this
    // pointer.
    _sheetPanel = panel;
    panel->setInputs(cartInputs(true));
    _state->_mobileCartSetState = [self] {
        if (self && self->_sheetPanel)
            self->_sheetPanel->setInputs(self->cartInputs(true));
    };
    const int height = window()->height();
    ResponsiveModalOptions options;
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [panel, height] { return new CartSheet(panel, height); };
    co_await showPosSheet(std::move(build), this, 10000, options);
    if (!self)
        co_return;
    // Both are reset once the sheet has closed, so later state changes no longer try to update its
    // panel.
    _sheetPanel = nullptr;
    _state->_mobileCartSetState = nullptr;
}

void PosScreen::showPosToast(const QString &message, bool isSuccess)
{
    _notices->toast(message, isSuccess);
}

void PosScreen::showTopNotification(quint32 argb, char16_t icon, const QString &message)
{
    // An icon of 0 means the default check mark. fromRgba keeps the alpha byte, so 0x80FF0000 is a
    // half transparent red; QColor's own constructor would make it opaque.
    _notices->show(QColor::fromRgba(argb), icon ? icon : PosIcons::checkCircle, message);
}

void PosScreen::hideTopNotification()
{
    _notices->hide();
}

// The arguments are taken by value, so they stay alive in the coroutine while the dialog is open.
QCoro::Task<std::optional<QString>> PosScreen::showProductOptionsDialog(Json product, Json groups,
                                                                        std::optional<QString> initialNote)
{
    QPointer<PosScreen> self(this);
    auto onError = [self](const QString &message) {
        if (self)
            self->showPosToast(message, false);
    };
    co_return co_await ProductOptionsDialog::show(this, product, groups, initialNote, onError);
}

QCoro::Task<std::optional<QString>> PosScreen::showVariantDialog(Json product)
{
    // The price callback depends on the state alone, so it watches the state and not the screen.
    QPointer<PosScreenState> state(_state);
    auto price = [state](const Json &item, const QString &size) {
        return state ? state->_calculatePrice(item, size).toJson() : Json::object();
    };
    co_return co_await VariantModal::show(this, product, price, money);
}

// The dialog is given this coroutine's own copy of the line, so the caller sees a change only
// through the returned value.
QCoro::Task<std::optional<Json>> PosScreen::showToppingDialog(Json toppingOptions, Json working)
{
    co_return co_await ToppingsDialog::show(this, toppingOptions, working, money);
}

// Three outcomes: true keeps the table, false starts a walk-in sale, and none means the question
// was not answered.
QCoro::Task<std::optional<bool>> PosScreen::askKeepTableOnSwitch(Json group)
{
    const QString label = jsonText(group, "table_label");
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [label] { return new KeepTableDialog(label); };
    const Json answer = co_await showResponsiveModal(std::move(build), this, 380, options);
    // Only the dialog's buttons and Enter give a boolean; any other result is treated as no
    // answer, not as a refusal.
    if (!answer.is_boolean())
        co_return std::nullopt;
    co_return answer.get<bool>();
}

} // namespace app::pos
