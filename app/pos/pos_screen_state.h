#pragma once

// The sales screen's state: everything the till knows and computes, without a widget.
//
// How a screen drives it:
//   auto *state = new PosScreenState(brandId, screen);   // fields hold their initial values
//   state->setView(screen);                              // notices and dialogs (PosScreenView)
//   connect(state, &PosScreenState::changed, screen, <redraw from the fields>);
//   connect(state, &PosScreenState::cartBounceChanged, ...);        // the 150 ms cart bounce
//   connect(state, &PosScreenState::tableSelectorDataChanged, ...); // an open table selector
//   state->start();      // when the screen is first shown: local copy, then "/pos/init", realtime, 5 s poll
//   ...                  // user actions call the members below (add, options, tab change ...)
//   state->dispose();    // when the screen closes: timers, realtime and connectivity stop
// Every change goes through setState(), which does nothing once disposed and then emits changed(). The
// fields are public so that the screen reads them directly; write them only inside setState().
// The widget-side members of the screen (page-frame and tour keys, the barcode field, the top notice's
// overlay entry and timer) live in the screen, not here.

#include "app/pos/cart_item.h"
#include "app/pos/payment_records.h"
#include "app/pos/pos_catalogue_store.h"
#include "app/pos/pos_pricing.h"
#include "app/pos/pos_screen_view.h"
#include "app/pos/table_selector_data.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class ScheduledCall;
}

namespace app::pos {

// What a paid sale goes through outside the screen; tests replace them.
struct PaymentSeams {
    // PaymentRepository::savePaymentToLocal on the local database.
    std::function<QCoro::Task<>(Json items, Json order, Json payment, Json sync)> save;
    // PrinterService::printReceipt.
    std::function<QCoro::Task<bool>(Json receipt, QString brandId)> print;
    // This device's push-messaging token; fails where there is none.
    std::function<QCoro::Task<QString>()> pushToken;
    // PrinterService::printPromptPayReceipt: the PromptPay dialog's payment request.
    std::function<QCoro::Task<bool>(Json request, QString brandId, QString promptPayId, double amount)> printRequest;
};

class PosScreenState : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 5000;
    static constexpr int kCartBounceMs = 150;
    static constexpr int kIncomingOrderAttempts = 4;
    static constexpr int kIncomingOrderPauseMs = 900;
    static constexpr int kPictureBatch = 4;
    static constexpr int kWideLayoutAbove = 1024;
    static constexpr int kMaxContentWidth = 1366;

    explicit PosScreenState(QString brandId, QObject *parent = nullptr);
    ~PosScreenState() override;

    const QString &brandId() const { return _brandId; }

    // ---- lifecycle (pos_screen_state.cpp) ----
    // Starts _loadSessionAndInit (not awaited) and follows connectivity changes.
    void start();
    // The screen's teardown: poll, top notice, connectivity, notifiers and realtime stop; later work
    // finishes without touching anything.
    void dispose();
    bool mounted() const { return _started && !_disposed; }
    // Start-up has run to its end (local copy, first fetch, realtime and poll started); see initialised().
    bool isInitialised() const { return _initialised; }
    // Applies the change and emits changed() while mounted; then refreshes an open mobile cart sheet
    // after the event loop turns. Does nothing at all once disposed.
    void setState(const std::function<void()> &change = {});
    void setView(PosScreenView *view) { _view = view; }
    PosScreenView *view() const { return _view; }

    QCoro::Task<> _loadSessionAndInit();
    // One report of the connectivity monitor: the kinds of connection ("wifi", "ethernet", "none" ...).
    void _onConnectivityChanged(const QStringList &kinds);
    QCoro::Task<> _handleNetworkReconnected();
    // The store's settings copy changed (saved in the settings screen, fetched): the till takes it.
    void _takeStoreSettingsCopy(const QString &brandId);
    // The cashier's name on the receipts: the signed-in user's cached profile of this store (`full_name`,
    // else `email`); kept as it is when there is none. Taken at the start and again whenever the signed-in
    // user or that profile changes.
    QCoro::Task<> _takeCashierName();
    // The access token, else the last one this screen had; "" when there never was one.
    QCoro::Task<std::optional<QString>> getValidToken();
    static QString _generateTableToken();
    void _publishTableSelectorData(bool isLoading);
    void _triggerCartBounce();

    // Layout choice by the window's logical width.
    static bool isWideLayout(int windowWidth) { return windowWidth > kWideLayoutAbove; }
    static int contentWidth(int windowWidth) { return windowWidth > kMaxContentWidth ? kMaxContentWidth : windowWidth; }

    // ---- data loading and catalogue copy (pos_screen_state_api.cpp) ----
    // Fetch "/pos/init", apply it, write the local copy, start the picture downloads. Never fails; a
    // failure shows the local copy. A reply older than one already applied is dropped.
    QCoro::Task<> _fetchPosData();
    // The open orders each till of this process last fetched, shown by a till built while the back end is
    // away (keyed by store). Tests forget them.
    static void forgetLastOpenOrders();
    QCoro::Task<> _loadCachedPosData();
    QCoro::Task<> _fetchBrandSettings();
    QCoro::Task<> _cacheProductImages();
    // A run of _cacheProductImages() is on: its files and their paths in the database may still change.
    bool cachingPictures() const { return _cachingPictures; }
    // The picture address of a product, or none.
    static std::optional<QString> _productImageUrl(const Json &product);
    // Folder of the brand's product pictures: "pos_images/<brand>" in the application-support folder.
    QString productImagesDirectory() const;

    // ---- incoming orders (pos_screen_state_realtime.cpp) ----
    void _setupFCM();
    // Whether the order is one the till already has: seen in an "/pos/init" reply of this run, or sold here.
    bool listsOrder(const QString &orderId) const;
    QCoro::Task<> _handleIncomingNewOrder(Json order);
    QCoro::Task<> _autoPrintKitchenTicketForOrder(Json order);
    QCoro::Task<> _refreshAndMaybePrintIncomingOrder(Json event);
    std::optional<Json> _findIncomingOrder(const std::optional<QString> &orderId, const QSet<QString> &knownIds) const;
    std::optional<Json> _findOrderById(const QString &orderId) const;
    // "auto_print_new_order_" + brand; unset means yes.
    bool autoPrintNewOrders() const;
    // The store's `name`, else "ร้านของคุณ".
    QString brandNameForTickets() const;

    // ---- cart, prices and VAT (pos_screen_state_cart.cpp) ----
    PriceBreakdown _calculatePrice(const Json &product, const QString &size) const;
    static bool _isValidPrice(const Json &value) { return isValidPrice(value); }
    // Adds one unit to the walk-in cart or to the selected table group; raises an equal line instead.
    QCoro::Task<> _addToCart(Json product, QString size, std::optional<QString> note);
    static double _orderTotal(const Json &order) { return orderTotal(order); }
    double _rawTotal() const;
    double _vatRate() const;
    QString _vatMode() const;
    double _subtotalBeforeVat() const;
    double _vatAmount() const;
    double _totalWithVat() const;
    double _payableAmount() const;
    int _totalItems() const;
    CartTotals totals() const;
    // The lines the cart panel shows: the selected group's `order_items`, else _cartItems.
    Json _currentLines() const;
    Json _brandConfig() const { return brandConfig(_brand); }

    // Options and toppings (the dialogs come from the view).
    QCoro::Task<> _handleProductClick(Json product);
    bool _hasItemOptions(int index) const;
    QCoro::Task<> _onEditCartItemOptions(int index);
    QCoro::Task<> _onAddToppingToCartItem(int index);
    Json _standaloneToppingProducts() const;
    // The catalogue product of a line (`product_id`, else `id`), or null.
    Json productForLine(const Json &line) const;

    static Json _decodeToppingsList(const Json &value) { return decodeToppingsList(value); }
    static bool _isCancelledItem(const Json &line) { return isCancelledItem(line); }
    Json _cartItemFromDraftRow(const QString &orderId, const Json &row) const;
    // Who works the till: the signed-in user (never read from the keychain), else the one this till last
    // knew signed in (a session the back end ended: the same person sells until someone signs in), else the
    // cached token's subject, else "unknown".
    QString _currentUserId() const;
    // _currentUserId when it is a UUID, else none.
    std::optional<QString> _currentUserUuidOrNull() const;

    // ---- tables (pos_screen_state_tables.cpp) ----
    static std::optional<QString> _tableIdentityForOrder(const Json &order);
    Json _unpaidTableOrders() const;
    static QStringList _sourceOrderIdsFor(const Json &order);
    QCoro::Task<> _handleTabChange(QString view);
    // The table list's selection (null deselects).
    void _selectTableOrder(const Json &group);
    static QStringList _uniqueTextList(const Json &values);
    static QStringList _tableTokens(const Json &table);
    static QStringList _usedTableTokensForOrder(const Json &order);
    QStringList _nextTableTokensAfterPayment(const Json &order) const;
    // The table QR mode: `table_qr_mode`, `config.table_qr_mode`, `config.qr_mode`, else "rotating".
    QString tableQrMode() const;

    // ---- payment and printing (pos_screen_state_payment.cpp) ----
    static PaymentSeams &paymentSeams();
    // The pay button: the cash or PromptPay dialog, then _processPayment.
    QCoro::Task<> _onMainPaymentClick();
    // Stores the sale as the screen shows it now (_storePaidSale). Single-flight.
    QCoro::Task<> _processPayment(double receivedAmount);
    // The sale the screen shows, as it stands: everything but its time, payment id and amount received.
    // A walk-in cart without a draft has no order id yet.
    SaleInput _saleOnScreen() const;
    // The same, taken as a payment dialog opens; none when the screen's sale cannot be read (the dialog still
    // opens, and a screen that stays stores what it shows at the confirm).
    std::optional<SaleInput> _saleOnDialogOpen() const;
    // A payment the cashier confirmed: stored from the screen as it is then, or, when the screen went while
    // its dialog was open, from what it showed when the dialog opened (`opened`).
    static QCoro::Task<> _payConfirmed(QPointer<PosScreenState> screen, std::optional<SaleInput> opened,
                                       double receivedAmount);
    // Stores the sale with its queue row, prints its receipt and, for a table, tells the back end; none of
    // it needs the screen. While the screen is there it also refuses an order it already stored, opens the
    // completed-receipt dialog and reports a failure.
    static QCoro::Task<> _storePaidSale(SaleInput sale, QPointer<PosScreenState> screen);
    // One print at a time under the busy overlay; the failure dialog on failure. True when it printed.
    QCoro::Task<bool> _printReceiptFromPos(std::shared_ptr<Json> receipt, bool showSuccess = false);
    QCoro::Task<> _printCurrentKitchenOrder();
    QCoro::Task<> _printPaymentRequest(Json request, QString promptPayId, double amount, bool qrOnly);
    // A payment-request print that failed with an error: the printer-failure dialog with its job to retry.
    QCoro::Task<> _showPaymentRequestFailure(Json request, QString promptPayId, double amount, bool qrOnly);
    // The finished sale leaves the screen: the walk-in cart empties, or the table gets its next tokens.
    void _resetAfterPayment(const Json &group, const QStringList &nextTokens);
    static QCoro::Task<> _postTableCheckout(Json body, QString orderId);
    static QCoro::Task<> _notifyOrderPaid(QString brandId, QString tableLabel);

    // ---- walk-in drafts and held bills (pos_screen_state_drafts.cpp) ----
    // The walk-in draft's id; creates its "pending" row when the cart has none.
    QCoro::Task<QString> _ensureWalkInDraftOrder();
    // At start: the cart's stored order (the walk-in draft or a recalled bill) back into an empty cart; with a
    // cart already begun, the stored one goes among the held bills.
    QCoro::Task<> _restoreWalkInDraftOrder();
    QCoro::Task<> _checkPausedBillsCount();
    // Recalls a held bill as the cart (merge false) or adds its lines to the cart (merge true).
    QCoro::Task<> _loadAndMergePausedBill(QString billId, QString label, bool merge);
    // The held bill's lines (`lines`, as cart lines) added to the cart and its draft; throws when nothing
    // could be written, the cart then as it was.
    QCoro::Task<> _mergeIntoWalkInDraft(QString billId, Json lines, QString now);
    // The hold button: 0 decides by the cart and the held bills, 1 holds the cart, 2 recalls merged.
    QCoro::Task<> _handleSmartHoldAction(int mode = 0);
    QCoro::Task<> _pauseWalkInBill();
    QCoro::Task<> _showSelectPausedBillDialog(Json bills, bool merge);
    // A held bill's delete icon: asks, deletes (true), then runs the hold action again.
    QCoro::Task<bool> deletePausedBill(Json bill);
    QCoro::Task<> afterPausedBillDeleted();

    // ---- cancellations, table merge and move (pos_screen_state_cancel.cpp) ----
    // Cancels the walk-in cart or the selected table order offline, with its sync-queue row.
    QCoro::Task<> _onCancelOrderClick(bool skipConfirm = false);
    // A line's remove action: the walk-in line, or the selected table order's item.
    QCoro::Task<> _handleCartItemRemove(int index);
    QCoro::Task<> _onCancelWalkInCartItemClick(int index);
    QCoro::Task<> _onCancelTableOrderItemClick(int index);
    void _markSelectedTableItemCancelled(const QString &cancelledAt, const QString &itemId, const QString &cancelledBy);
    // "merge" or "move" the selected table order to a table the cashier picks.
    QCoro::Task<> _showTableActionDialog(QString action);

    // ---- fields, with their initial values ----
    std::function<void()> _mobileCartSetState; // set by the screen while the mobile cart sheet is open
    bool _cartBounce = false;
    bool _isPrinting = false;
    bool _isProcessingPayment = false;
    bool _isSubmittingPayment = false; // the cash dialog is open
    bool _hasPausedBills = false;
    // The chosen table's order is paid and its receipt shows: the choice ends with the receipt.
    bool _tablePaidOnReceipt = false;
    QString _viewMode = QStringLiteral("pos");
    QString _selectedCategoryId = QStringLiteral("ALL");
    QString _paymentMethod = QStringLiteral("cash");
    bool _showProductImages = true;
    bool _showProductNames = true;
    bool _showBarcodeProducts = true;
    QString _productSize = QStringLiteral("normal");
    int _splitPeople = 1;
    QString _cashierName = QStringLiteral("พนักงาน");
    QString _paperSize = QStringLiteral("58mm");
    Json _categories = Json::array(); // first entry always {"id": "ALL", "name": "ทั้งหมด"} once loaded
    Json _products = Json::array();
    Json _tables = Json::array();
    Json _discounts = Json::array();
    Json _toppingOptions = Json::array();
    Json _cartItems = Json::array();
    Json _cancelledCartItems = Json::array();
    std::optional<QString> _walkInOrderId;
    Json _unpaidOrders = Json::array();
    QSet<QString> _knownOrderIds;
    bool _unpaidOrdersSeeded = false;
    bool _openOrdersUnreachable = false; // the last fetch failed: _unpaidOrders may be out of date
    TableSelectorData _tableSelectorData;
    Json _brand = Json::object();
    QString _taxId;
    Json _selectedTableOrder; // null: no table group selected
    std::unique_ptr<ScheduledCall> _pollTimer;
    QMetaObject::Connection _connectivitySubscription;
    QMetaObject::Connection _settingsSubscription;
    QMetaObject::Connection _userSubscription;
    QString _lastSignedInUserId;
    QMetaObject::Connection _profileSubscription;
    QMetaObject::Connection _paidSubscription;
    bool _wasOffline = false;
    std::optional<QString> _cachedToken;

signals:
    void changed();
    void initialised();
    // The categories, products or topping options were replaced (not on every refresh: only when the
    // new lists differ), so a grid model resets only then.
    void catalogueChanged();
    // A product's local picture is now on disk (`local_image_path` of its map is set).
    void productImageCached(const QString &productId);
    void cartBounceChanged(bool bouncing);
    void tableSelectorDataChanged();

private:
    // The walk-in line's row in the local draft; the draft store comes with held bills.
    void _persistWalkInCartItem(const Json &line, const Json &product);
    QCoro::Task<> persistWalkInLine(QString now, QString orderId, Json note, QString lineId, PriceBreakdown price,
                                    Json product, int quantity, QString size, std::optional<Json> toppings);
    // An empty walk-in cart without a draft.
    void clearWalkInCart();
    // Applies a decoded "/pos/init" reply, taking the parts whose digest differs from those on screen
    // out of it; returns the orders found new.
    Json applyPosInit(Json &reply, const CatalogueDigests &digests);
    void matchSelectedTableOrder();
    // The open orders this till has sold or cancelled (ClosedOrders) leave the lists: the change may not have
    // reached the back end yet, which then lists them still.
    void dropClosedOrders();
    // Sets one key of the walk-in line (by `order_item_id`) or table line (by `id`); false when it is gone.
    bool setLineValue(bool tableLine, const QString &lineId, const char *key, const Json &value);
    void reportToast(const QString &message, bool isSuccess);

    QString _brandId;
    PosScreenView *_view = nullptr;
    bool _started = false;
    bool _disposed = false;
    bool _initialised = false;
    std::unique_ptr<ScheduledCall> _cartBounceTimer;
    bool _cachingPictures = false;
    bool _cachePicturesAgain = false;
    QStringList _lastConnectivity;
    // Overlapping fetches: each has a number, and a reply older than the newest applied one is dropped.
    struct FetchGate {
        quint64 issued = 0;
        quint64 applied = 0;
    };
    std::shared_ptr<FetchGate> _fetchGate = std::make_shared<FetchGate>();
    // The digests of the catalogue on screen (empty parts: shown from the copy or not yet shown) and of
    // the local copy (none until read), and the back end's tag of the reply both hold: sent again, an
    // unchanged catalogue comes back as 304 without a body.
    CatalogueDigests _shownDigests;
    std::optional<CatalogueDigests> _copyDigests;
    QByteArray _initTag;
};

} // namespace app::pos
