#pragma once

#include "app/pos/pos_pricing.h"
#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The records of a paid sale, built from the cart as it stands when the cashier pays: the order, its
// lines, the payment row and the upload payload that the payment store writes in one transaction, the
// receipt that prints, and the bodies of the table checkout and the paid notification. Pure functions,
// so every record can be checked key by key without a screen.
namespace app::pos {

// Everything a paid sale is built from.
struct SaleInput {
    QString brandId;
    QString orderId;
    QString paymentId;
    QString saleTime; // ISO-8601 UTC, one text for every stamp of the sale
    QString paymentMethod; // "cash" or "promptpay"
    double receivedAmount = 0;
    CartTotals totals;
    int splitPeople = 1;
    std::optional<QString> cashierId;
    // Walk-in sale: the cart lists; table sale: the selected group.
    Json cartItems = Json::array();
    Json cancelledCartItems = Json::array();
    Json tableGroup; // null for a walk-in sale
    QStringList sourceOrderIds;
    QStringList usedTokens;
    QStringList nextTokens;
    // Receipt facts.
    Json brand = Json::object();
    QString taxId;
    QString cashierName;
    QString paperSize;

    bool isTableSale() const { return tableGroup.is_object(); }
};

// "Walk-in", or the group's `table_label` as text ("?" when missing).
QString saleTableLabel(const Json &tableGroup);
// Cash: received less payable, never below 0; PromptPay: 0.
double changeAmount(const QString &paymentMethod, double received, double payable);
// The amount a PromptPay request asks for: the payable amount, or each person's share to two decimals.
double promptPayRequestAmount(double payable, int splitPeople);
// Whether the store's PromptPay number is set: not blank and not the placeholder the settings show.
bool isPromptPayIdSet(const QString &promptPayId);
// `vat_mode` of a sale's records: the mode when a rate applies, else "none".
QString recordVatMode(const CartTotals &totals);

Json vatSnapshot(const SaleInput &sale);
Json orderRow(const SaleInput &sale);
// Walk-in active lines, then the cancelled ones; a table sale's live items only.
Json itemsToSave(const SaleInput &sale);
Json paymentRecord(const SaleInput &sale);
Json paymentSyncPayload(const SaleInput &sale);
// The receipt of the sale; `items` are the rows of `items` that are not cancelled.
Json receiptData(const SaleInput &sale, const Json &items);
// The payment request printed from the PromptPay dialog, before its QR is added. It names the cashier the
// sale's receipt names.
Json paymentRequestData(const Json &brand, const Json &tableGroup, const Json &cartItems, const CartTotals &totals,
                        const QString &paperSize, const QString &cashierName);
// POST "/pos/checkout" of a table sale; `orderIds` are the source order ids, or the order id alone.
Json checkoutBody(const SaleInput &sale, const QStringList &orderIds);
// POST "/send-notification" after a table sale.
Json paidNotificationBody(const QString &brandId, const QString &tableLabel, const QString &excludeToken);

// The store's name on receipts, "ร้านของคุณ" when it has none.
QString receiptBrandName(const Json &brand);

} // namespace app::pos
