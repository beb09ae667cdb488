/*
 * Puts products into the walk-in cart or the selected table order, adds up what is there and edits
 * the note and toppings of single lines. A null _selectedTableOrder means the lines live in
 * _cartItems, otherwise in that order's order_items, and most methods branch on this. A tapped
 * product passes the option and size dialogs, then _addToCart checks its price, raises or appends
 * a line and queues a cart line for the local draft. Totals are worked out anew from the lines on
 * each call. Edits change the line in memory first and the draft afterwards.
 */
#include "app/pos/pos_screen_state.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/pos/product_options.h"
#include "app/pos/walk_in_drafts.h"
#include "app/session/profile_cache_service.h"
#include "app/session/storage_service.h"

#include <QDebug>

namespace app::pos {

PriceBreakdown PosScreenState::_calculatePrice(const Json &product, const QString &size) const
{
    return calculatePrice(product, size, _discounts);
}

// Adds one piece of a product, joined to a matching line or as a new one. Nothing in here waits,
// so the checks, the state change and the queued write run in one go, with no other tap in
// between.
QCoro::Task<> PosScreenState::_addToCart(Json product, QString size, std::optional<QString> note)
{
    if (!mounted())
        co_return;
    // A topping sold on its own that takes something off ("ไม่ใส่ไข่ −5") is not an item.
    if (jsonMember(product, "is_pos_topping_standalone") == Json(true))
        if (const std::optional<QString> problem = belowZeroProblem(product)) {
            reportToast(*problem, false);
            co_return;
        }
    // An item whose price does not read as one is never sold, at ฿0 or at a slip of the keyboard.
    if (!sellingPrice(product, size)) {
        reportToast(QStringLiteral("ราคาของ \"%1\" ไม่ถูกต้อง จึงขายไม่ได้ กรุณาแก้ราคาที่หน้าจัดการเมนู")
                        .arg(jsonText(jsonMember(product, "name"))),
                    false);
        co_return;
    }
    // Today's price, discounts included, goes only into a new line. A line that is merely raised
    // keeps the price it was started with.
    const PriceBreakdown price = _calculatePrice(product, size);
    // No note becomes JSON null, so lines without a note compare by one and the same value.
    const Json noteValue = note ? Json(note->toStdString()) : Json();
    if (_selectedTableOrder.is_null()) {
        // The id is made before the line because a new line carries it. It is adopted in the same
        // state change that adds the line, so a cart with this line has a draft id.
        const QString draftId = _walkInOrderId.value_or(newUuid());
        int at = -1;
        setState([&] {
            if (!_walkInOrderId)
                _walkInOrderId = draftId;
            at = findWalkInLine(_cartItems, product, size, noteValue);
            if (at >= 0) {
                Json &line = _cartItems[size_t(at)];
                // A line without a quantity counts as 1, so a second tap makes it 2.
                line["qty"] = int(jsonNumberOr(jsonMember(line, "qty"), 1)) + 1;
            } else {
                _cartItems.push_back(newCartItem(draftId, product, size, price, noteValue));
                at = int(_cartItems.size()) - 1;
            }
        });
        _triggerCartBounce();
        // The index still holds because nothing has waited since it was set. The whole line is
        // written with its new quantity, not the difference, and the write is not awaited, so the
        // cashier can go on tapping.
        if (at >= 0)
            _persistWalkInCartItem(_cartItems[size_t(at)], product);
        co_return;
    }
    setState([&] {
        // The items are copied, changed and put back whole, which also gives an order without
        // order_items its first list. Table lines count under "quantity" where cart lines use
        // "qty", and no draft is written for them here.
        Json items = jsonMember(_selectedTableOrder, "order_items").is_array() ? _selectedTableOrder["order_items"]
                                                                              : Json::array();
        const int at = findLocalTableLine(items, product, size, noteValue);
        if (at >= 0) {
            Json &line = items[size_t(at)];
            line["quantity"] = jsonNumberOr(jsonMember(line, "quantity"), 1) + 1;
        } else {
            items.push_back(
                newTableOrderItem(jsonText(jsonMember(_selectedTableOrder, "id")), product, size, price, noteValue));
        }
        _selectedTableOrder["order_items"] = std::move(items);
    });
    _triggerCartBounce();
}

// A selected table order comes before everything else. In the tables view without a selection the
// total is 0 even if the cart holds lines: a cart of 50 and 30 gives 80 in the pos view and 0
// there.
double PosScreenState::_rawTotal() const
{
    if (!_selectedTableOrder.is_null())
        return orderTotal(_selectedTableOrder);
    if (_viewMode == QLatin1String("tables"))
        return 0;
    double sum = 0;
    for (const Json &line : _cartItems)
        sum += lineAmount(line);
    return sum;
}

double PosScreenState::_vatRate() const
{
    return vatRate(_brand, _taxId);
}

QString PosScreenState::_vatMode() const
{
    return vatMode(_brand);
}

// The one place where the sum, the VAT rate and mode and the payment method meet. The four getters
// below each run it again, so they agree as long as those inputs stand still; code that needs
// several figures can call this once.
CartTotals PosScreenState::totals() const
{
    return cartTotals(_rawTotal(), _vatRate(), _vatMode(), _paymentMethod);
}

double PosScreenState::_subtotalBeforeVat() const
{
    return totals().subtotalBeforeVat;
}

double PosScreenState::_vatAmount() const
{
    return totals().vatAmount;
}

double PosScreenState::_totalWithVat() const
{
    return totals().totalWithVat;
}

double PosScreenState::_payableAmount() const
{
    return totals().payableAmount;
}

// Counts pieces, not lines: quantities 2 and 3 give 5. It picks its list the way _rawTotal does,
// so the count and the amount speak of the same order.
int PosScreenState::_totalItems() const
{
    int count = 0;
    if (!_selectedTableOrder.is_null()) {
        const Json &items = jsonMember(_selectedTableOrder, "order_items");
        if (!items.is_array())
            return 0;
        for (const Json &item : items) {
            // Cancelled items stay in a table order's list, so they have to be left out here.
            if (item.is_object() && !isCancelledItem(item))
                count += lineQuantity(item);
        }
        return count;
    }
    if (_viewMode == QLatin1String("tables"))
        return 0;
    // No status test is needed: cancelling a cart line moves it out to _cancelledCartItems.
    for (const Json &line : _cartItems)
        count += int(jsonNumberOr(jsonMember(line, "qty"), 1));
    return count;
}

// Returned by value, so callers can hold the lines across a dialog while the real list changes.
// Cancelled table items are included, which keeps each index equal to the position in order_items.
Json PosScreenState::_currentLines() const
{
    if (!_selectedTableOrder.is_null()) {
        const Json &items = jsonMember(_selectedTableOrder, "order_items");
        return items.is_array() ? items : Json::array();
    }
    return _cartItems;
}

// Looks the product up in the loaded catalogue, by product_id or, where that is null, by the
// line's id. Null means it is not there, and callers then offer no options and write no draft row.
Json PosScreenState::productForLine(const Json &line) const
{
    const Json &productId = jsonMember(line, "product_id");
    const Json &id = productId.is_null() ? jsonMember(line, "id") : productId;
    const QString wanted = jsonText(id);
    for (const Json &product : _products) {
        if (jsonText(jsonMember(product, "id")) == wanted)
            return product;
    }
    return Json();
}

// Asks for options first and size second, each only if the product has them. Closing either dialog
// ends the tap with nothing added.
QCoro::Task<> PosScreenState::_handleProductClick(Json product)
{
    QPointer<PosScreenState> self(this);
    QString error;
    const Json groups = productOptionGroups(product, &error);
    // A decoding error is only logged; the tap goes on with whatever groups were returned.
    if (!error.isEmpty())
        qDebug().noquote() << "Error decoding product options: " << error;
    std::optional<QString> note;
    if (!groups.empty()) {
        if (!_view)
            co_return;
        note = co_await _view->showProductOptionsDialog(product, groups, std::nullopt);
        // A closed dialog gives no value and stops here. An empty text is an answer and goes on.
        if (!self || !note)
            co_return;
    }
    // One valid price of the two is enough to ask for a size. With neither, the size is "normal"
    // and no dialog opens.
    if (!isValidPrice(jsonMember(product, "price_special")) && !isValidPrice(jsonMember(product, "price_jumbo"))) {
        co_await _addToCart(product, QStringLiteral("normal"), note);
        co_return;
    }
    if (!mounted() || !_view)
        co_return;
    const std::optional<QString> size = co_await _view->showVariantDialog(product);
    if (!self || !size)
        co_return;
    co_await _addToCart(product, *size, note);
}

// Applies the same tests as _onEditCartItemOptions, so a line that answers true here has groups to
// show there.
bool PosScreenState::_hasItemOptions(int index) const
{
    const Json lines = _currentLines();
    if (index < 0 || size_t(index) >= lines.size() || !lines[size_t(index)].is_object())
        return false;
    const Json product = productForLine(lines[size_t(index)]);
    return !product.is_null() && !productOptionGroups(product).empty();
}

QCoro::Task<> PosScreenState::_onEditCartItemOptions(int index)
{
    QPointer<PosScreenState> self(this);
    // Decided before the dialog and used to the end, so the id key, the list and the draft write
    // all refer to the kind of line that was opened.
    const bool tableLine = !_selectedTableOrder.is_null();
    const Json lines = _currentLines();
    if (index < 0 || size_t(index) >= lines.size() || !lines[size_t(index)].is_object() || !_view)
        co_return;
    const Json line = lines[size_t(index)];
    const Json product = productForLine(line);
    if (product.is_null())
        co_return;
    QString error;
    const Json groups = productOptionGroups(product, &error);
    if (!error.isEmpty())
        qDebug().noquote() << "Error decoding product options: " << error;
    if (groups.empty())
        co_return;
    const Json &noteValue = jsonMember(line, "note");
    // No note opens the dialog without a starting value; an existing one is handed over to be
    // edited.
    const std::optional<QString> initial = noteValue.is_null() ? std::nullopt : std::optional(jsonText(noteValue));
    const std::optional<QString> note = co_await _view->showProductOptionsDialog(product, groups, initial);
    if (!self || !note || !mounted())
        co_return;
    // A note cleared in the dialog is kept as null, the value _addToCart gives a line without one.
    const Json newNote = note->isEmpty() ? Json() : Json(note->toStdString());
    const QString lineId = jsonText(jsonMember(line, tableLine ? "id" : "order_item_id"));
    // The call comes first in the condition on purpose: it has to run for cart lines too, and
    // tableLine only limits the bounce.
    if (setLineValue(tableLine, lineId, "note", newNote) && tableLine)
        _triggerCartBounce();
    // Table edits end here. Without a draft id there is no stored order to update.
    if (tableLine || !_walkInOrderId)
        co_return;
    try {
        QString column = QStringLiteral("note");
        QString now = nowIsoUtc();
        co_await drafts::updateItemValue(lineId, _brandId, std::move(column), newNote, std::move(now));
    } catch (const std::exception &error) {
        // The note stays on screen even if the draft did not take it.
        qDebug().noquote() << "[POS] draft line note not stored: " << error.what();
    }
}

QCoro::Task<> PosScreenState::_onAddToppingToCartItem(int index)
{
    QPointer<PosScreenState> self(this);
    const bool tableLine = !_selectedTableOrder.is_null();
    const Json lines = _currentLines();
    if (index < 0 || size_t(index) >= lines.size() || !lines[size_t(index)].is_object() || !_view)
        co_return;
    const Json line = lines[size_t(index)];
    // The snapshot is decoded first because it can come as text, the form the draft write below
    // gives it, while the dialog works on a list.
    const Json working = decodeToppingsList(jsonMember(line, "toppings_snapshot"));
    const std::optional<Json> chosen = co_await _view->showToppingDialog(_toppingOptions, working);
    if (!self || !chosen || !mounted())
        co_return;
    const QString lineId = jsonText(jsonMember(line, tableLine ? "id" : "order_item_id"));
    const Json toppings = decodeToppingsList(*chosen);
    // The choice is tried on a copy, so toppings that take the line below zero are refused before
    // the cart or the draft has changed.
    Json priced = line;
    priced["toppings_snapshot"] = toppings;
    if (const std::optional<QString> problem = belowZeroProblem(priced)) {
        reportToast(*problem, false);
        co_return;
    }
    if (setLineValue(tableLine, lineId, "toppings_snapshot", toppings) && tableLine)
        _triggerCartBounce();
    if (tableLine || !_walkInOrderId)
        co_return;
    try {
        QString column = QStringLiteral("toppings_snapshot");
        QString now = nowIsoUtc();
        // The draft column takes the list as text, while the line in memory keeps the list itself.
        Json text = toppings.dump();
        // The line and its draft's total in one write.
        co_await drafts::updateItemValue(lineId, _brandId, std::move(column), std::move(text), std::move(now));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] draft line toppings not stored: " << error.what();
    }
}

// Sets one field of one line and tells whether the line was still there. False means the list is
// gone or no line has the id, and then nothing has changed; the search stops at the first match.
bool PosScreenState::setLineValue(bool tableLine, const QString &lineId, const char *key, const Json &value)
{
    // The line is found again by its id: the list may have changed while a dialog was open.
    const char *idKey = tableLine ? "id" : "order_item_id";
    bool applied = false;
    setState([&] {
        Json &list = tableLine ? _selectedTableOrder["order_items"] : _cartItems;
        if (!list.is_array())
            return;
        for (Json &entry : list) {
            if (entry.is_object() && jsonText(jsonMember(entry, idKey)) == lineId) {
                entry[key] = value;
                applied = true;
                break;
            }
        }
    });
    return applied;
}

Json PosScreenState::_standaloneToppingProducts() const
{
    return standaloneToppingProducts(_toppingOptions);
}

Json PosScreenState::_cartItemFromDraftRow(const QString &orderId, const Json &row) const
{
    return cartItemFromDraftRow(orderId, row, _products);
}

QString PosScreenState::_currentUserId() const
{
    // The signed-in user as the session store keeps it, readable while the keychain (and so the cached
    // token) is not; the token's subject only for a session from before that copy was kept.
    if (const std::optional<QString> signedIn = StorageService::signedInUserId())
        return *signedIn;
    if (!_lastSignedInUserId.isEmpty())
        return _lastSignedInUserId;
    const QString fromToken = currentUserId(_cachedToken.value_or(QString()));
    // What currentUserId gives for an empty token stands for nobody signed in. A cached token that
    // yields the same has named no user, so the search goes on.
    if (fromToken != currentUserId(QString()))
        return fromToken;
    // No copy and no token (a till updated while signed in, the keychain locked): the account whose profile
    // of this store the till holds.
    return ProfileCacheService::heldAccount(_brandId).value_or(fromToken);
}

// Gives the id only if it reads as a UUID. The cancellations use this form for the user on walk-in
// rows and the plain text id for table orders.
std::optional<QString> PosScreenState::_currentUserUuidOrNull() const
{
    return uuidOrNull(_currentUserId());
}

} // namespace app::pos
