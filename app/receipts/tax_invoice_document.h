#pragma once

#include "app/receipts/buyer_tax_info.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace app {

// One A4 page of the invoice: at most ten item rows, numbered on from the pages before it.
struct A4InvoicePageData {
    int pageIndex = 0;
    int totalPages = 1;
    QList<Json> items;
    int startNo = 1;
    bool isLastPage = true;
    double runningSubtotal = 0; // page sums (line discounts taken off) up to and including this page
};

// The VAT line of the invoice, by the rule the thermal receipt prints too (saleVat, sale_vat.h).
struct InvoiceVat {
    bool shown = false; // a sale without VAT has no VAT line
    double rate = 0;    // percent
    bool excluded = false; // added on top of the prices
    double amount = 0;
    double beforeVat = 0;
    QString label;
};

// Every value the full tax invoice of one sale shows, read from the sale's receipt map, the seller data
// and the buyer. Recomputed at each call; nothing is cached. No widgets: tests call it directly.
class TaxInvoiceDocument {
public:
    TaxInvoiceDocument(Json receipt, Json seller, BuyerTaxInfo buyer, QString invoiceNo = QString());

    const Json &receipt() const { return _receipt; }
    const BuyerTaxInfo &buyer() const { return _buyer; }
    // The number stored for this sale (TaxInvoiceNumberStore); the derived number until it is known.
    QString invoiceNo() const;
    void setInvoiceNo(const QString &number) { _invoiceNo = number; }
    void setSeller(const Json &seller) { _seller = seller; }

    // ---- seller ----
    QString sellerNameTh() const;
    QString sellerNameEn() const;
    QString sellerTaxId() const;
    QString sellerBranch() const;
    QString sellerAddress() const;

    // ---- items and amounts ----
    // A row's unit price is the item's regular price with what its toppings add to each unit; a promotion
    // price below the regular one is the row's discount, so the row amount is what the line was charged.
    QList<Json> items() const;
    static QString itemName(const Json &item);
    // The name with the toppings, as the row shows it: "ชาไทย (+ ไข่มุก x1)".
    static QString itemDescription(const Json &item);
    static double itemQuantity(const Json &item);
    static double itemUnitPrice(const Json &item);
    static double itemDiscount(const Json &item);
    static double rowAmount(const Json &item) { return itemQuantity(item) * itemUnitPrice(item) - itemDiscount(item); }
    // Whole quantities without decimals, others with one (2.26 → "2.3").
    static QString formatQuantity(double quantity);
    static double itemsSubtotal(const QList<Json> &items);

    double subtotal() const;
    double discount() const;
    double total() const;
    InvoiceVat vat() const;
    // The amount charged less what the summary's rows come to, in printed satang: the cash rounding.
    double rounding() const;
    QString amountInWords() const;

    // ---- document ----
    QString formattedDate() const;
    QString formattedTime() const;
    QString cashier() const;
    QString paymentMethodLabel() const;
    QList<A4InvoicePageData> pages() const { return paginate(items()); }

    static QList<A4InvoicePageData> paginate(const QList<Json> &items);
    // The number the receipt itself gives (its own bill number), else INV-yyMMdd-<last four of the order id>.
    static QString derivedInvoiceNo(const Json &receipt);
    // The invoice number with every character outside A–Z, a–z, 0–9, "_" and "-" made "_".
    static QString fileNumber(const QString &invoiceNo);

    // The time used where a sale has no readable date, and for the print stamp; tests set their own.
    static inline std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

private:
    QDateTime saleTime() const;

    Json _receipt;
    Json _seller;
    BuyerTaxInfo _buyer;
    QString _invoiceNo;
};

// The seller's data for the invoice: the store's cached settings (and their `config`), the stored tax id and
// address, and the cached profile for anything the store lacks, except the user's own phone. When the
// settings say when they last changed, that time is kept as `vat_updated_at`.
QCoro::Task<Json> loadTaxInvoiceSeller(QString brandId);

} // namespace app
