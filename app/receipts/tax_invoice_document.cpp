/*
 * Turns a sale's receipt JSON and the store's JSON into the texts, amounts and page splits of an
 * A4 tax invoice. loadTaxInvoiceSeller() builds the store JSON, and the TaxInvoiceDocument getters
 * then read it together with the receipt, mostly by trying several key names in order and ending
 * in a default. The amounts build on each other: subtotal() and discount() feed total() when the
 * receipt states none, total() feeds vat(), and rounding() compares them all. No getter shown here
 * stores its result, so each call works it out again from the JSON.
 */
#include "app/receipts/tax_invoice_document.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/store/brand_settings.h"
#include "app/printing/receipt_toppings.h"
#include "app/printing/sale_vat.h"
#include "app/receipts/thai_baht_text_helper.h"
#include "app/session/profile_cache_service.h"
#include "engine/json_decode.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <initializer_list>
#include <optional>

namespace app {

namespace {

// Amounts at or below this count as not stated, so subtotal(), discount() and total() move on to
// their next source for a zero.
constexpr double nearZero = 0.001;

// Accepts JSON numbers as well as numbers held as text, such as " 12.50 ". Text with a thousands
// separator, such as "1,200", does not parse and gives none, as do infinities and NaN, so no
// caller has to guard its sums against them.
std::optional<double> number(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number()) {
        const double n = value.get<double>();
        return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
    }
    bool ok = false;
    const double n = jsonText(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

// The first key whose value reads as a number.
std::optional<double> firstNumber(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (const auto n = number(jsonMember(map, key)))
            return n;
    return std::nullopt;
}

// The first present key decides: a present value that does not read gives the default.
double presentNumber(const Json &map, std::initializer_list<const char *> keys, double fallback)
{
    const Json &value = jsonFirstPresent(map, keys);
    if (value.is_null())
        return fallback;
    return number(value).value_or(fallback);
}

// The first key present and not null, as text; none when no key is.
std::optional<QString> presentText(const Json &map, std::initializer_list<const char *> keys)
{
    const Json &value = jsonFirstPresent(map, keys);
    if (value.is_null())
        return std::nullopt;
    return jsonText(value);
}

// Unlike presentText(), a blank value does not end the search: with product_name "" and name "Tea"
// the result is "Tea". Objects, arrays and booleans are skipped too.
QString firstNonEmptyText(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(map, key);
        if (value.is_string() || value.is_number())
            if (QString text = jsonText(value).trimmed(); !text.isEmpty())
                return text;
    }
    return QString();
}

QString percentText(double rate)
{
    return QString::number(std::round(rate * 100) / 100, 'g', 6);
}

} // namespace

// A seller that is not an object, such as null, becomes an empty one, so the seller lookups find
// no keys and fall back to the receipt or to defaults.
TaxInvoiceDocument::TaxInvoiceDocument(Json receipt, Json seller, BuyerTaxInfo buyer, QString invoiceNo)
    : _receipt(std::move(receipt)), _seller(std::move(seller)), _buyer(std::move(buyer)), _invoiceNo(std::move(invoiceNo))
{
    if (!_seller.is_object())
        _seller = Json::object();
}

// A number given to the constructor wins. Otherwise it is derived on every call, and for a receipt
// without a readable time it then may depend on clock().
QString TaxInvoiceDocument::invoiceNo() const
{
    return _invoiceNo.isEmpty() ? derivedInvoiceNo(_receipt) : _invoiceNo;
}

// ---- seller ----------------------------------------------------------------------------------------

QString TaxInvoiceDocument::sellerNameTh() const
{
    // A blank company name falls through to the shop's name, and from there to the receipt's brand
    // name and a generic word for a shop.
    QString name = presentText(_seller, {"company_name", "company"}).value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    if (auto text = presentText(_seller, {"name", "brand_name"}))
        return text->trimmed();
    if (auto text = presentText(_receipt, {"brand_name"}))
        return text->trimmed();
    return QStringLiteral("ร้านค้า");
}

QString TaxInvoiceDocument::sellerNameEn() const
{
    return presentText(_seller, {"company_name_en", "name_en", "brand_name_en"}).value_or(QString()).trimmed();
}

// The receipt's tax id is read only when the seller has neither key. vat() relies on the result
// being empty when there is no tax id.
QString TaxInvoiceDocument::sellerTaxId() const
{
    if (auto text = presentText(_seller, {"tax_id", "taxId"}))
        return text->trimmed();
    return presentText(_receipt, {"tax_id"}).value_or(QString()).trimmed();
}

// A missing or blank type means head office, and the comparison ignores case. Any other type
// prints as a branch, with number 00001 when none is given.
QString TaxInvoiceDocument::sellerBranch() const
{
    const QString type = presentText(_seller, {"branch_type"}).value_or(QStringLiteral("head_office")).toLower();
    if (type.isEmpty() || type == QLatin1String("head_office") || type == QLatin1String("head"))
        return QStringLiteral("สำนักงานใหญ่ (Head Office)");
    const QString branch = presentText(_seller, {"branch_number"}).value_or(QStringLiteral("00001"));
    return QStringLiteral("สาขาที่ ") + branch + QStringLiteral(" (Branch No. ") + branch + QLatin1Char(')');
}

QString TaxInvoiceDocument::sellerAddress() const
{
    // The store's value when it has the key at all, else the receipt's.
    auto sellerOrReceipt = [this](const char *key) {
        return presentText(_seller, {key}).value_or(presentText(_receipt, {key}).value_or(QString())).trimmed();
    };
    const QString address = sellerOrReceipt("address");
    const QString phone = sellerOrReceipt("phone");
    if (!address.isEmpty() && !phone.isEmpty())
        return address + QStringLiteral("  โทร. ") + phone;
    if (!address.isEmpty())
        return address;
    if (!phone.isEmpty())
        return QStringLiteral("โทร. ") + phone;
    return QString();
}

// ---- items and amounts -----------------------------------------------------------------------------

QList<Json> TaxInvoiceDocument::items() const
{
    // Entries that are not objects are dropped here, so row numbers, sums and pages count only
    // real rows.
    QList<Json> items;
    const Json &list = jsonFirstPresent(_receipt, {"items", "order_items"});
    if (!list.is_array())
        return items;
    for (const Json &entry : list)
        if (entry.is_object())
            items << entry;
    return items;
}

QString TaxInvoiceDocument::itemName(const Json &item)
{
    const QString name = firstNonEmptyText(item, {"product_name", "name", "title"});
    return name.isEmpty() ? QStringLiteral("รายการ") : name;
}

// A missing or unreadable quantity counts as 1, but a stated 0 stays 0 and makes the row worth
// nothing.
double TaxInvoiceDocument::itemQuantity(const Json &item)
{
    return presentNumber(item, {"quantity", "qty"}, 1);
}

namespace {

// What the customer paid for one unit, before toppings.
double chargedUnitPrice(const Json &item)
{
    return presentNumber(item, {"price", "unit_price"}, 0);
}

// The regular price when a promotion charged less, else none.
std::optional<double> regularAbove(const Json &item)
{
    const double charged = chargedUnitPrice(item);
    const double regular = number(jsonMember(item, "original_price")).value_or(0);
    // A charged price of 0 is not treated as a promotion, so a free item stays at 0 instead of
    // showing its regular price with a discount.
    if (charged > 0 && regular > charged)
        return regular;
    return std::nullopt;
}

} // namespace

// Shows the regular price of a promoted item and leaves the reduction to itemDiscount(); the two
// must change together. With price 80, original_price 100, toppings 10 and quantity 2, the unit
// price is 110 and the row 220; the discount of 40 brings it to 180, which is 2 × (80 + 10).
double TaxInvoiceDocument::itemUnitPrice(const Json &item)
{
    return regularAbove(item).value_or(chargedUnitPrice(item)) + receiptToppingsPerUnit(receiptItemToppings(item));
}

// The promotion gap is per unit and so is multiplied by the quantity. Without a promotion the
// item's own discount is taken as the amount for the whole row and is not multiplied.
double TaxInvoiceDocument::itemDiscount(const Json &item)
{
    if (const std::optional<double> regular = regularAbove(item))
        return (*regular - chargedUnitPrice(item)) * itemQuantity(item);
    auto value = number(jsonMember(item, "discount"));
    if (!value)
        value = number(jsonMember(item, "discount_amount"));
    return value.value_or(0);
}

// Joins the named toppings behind the item's name, for example "Latte (+ Pearl x2, Jelly x1)".
QString TaxInvoiceDocument::itemDescription(const Json &item)
{
    QStringList toppings;
    for (const Json &topping : receiptItemToppings(item))
        if (const QString name = receiptToppingName(topping).trimmed(); !name.isEmpty())
            toppings << name + QStringLiteral(" x") + QString::number(receiptToppingQuantity(topping));
    const QString name = itemName(item);
    return toppings.isEmpty() ? name : name + QStringLiteral(" (+ ") + toppings.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Quantities within 1e-9 of a whole number print without decimals, which absorbs floating-point
// noise. Others are rounded to one decimal, so 2.27 prints as "2.3".
QString TaxInvoiceDocument::formatQuantity(double quantity)
{
    if (std::fabs(quantity - std::round(quantity)) < 1e-9)
        return QString::number(qint64(std::round(quantity)));
    return QString::number(quantity, 'f', 1);
}

// Adds up the given rows alone, for the page sums in paginate(); unlike subtotal() it ignores what
// the receipt states.
double TaxInvoiceDocument::itemsSubtotal(const QList<Json> &items)
{
    double sum = 0;
    for (const Json &item : items)
        sum += rowAmount(item);
    return sum;
}

double TaxInvoiceDocument::subtotal() const
{
    double itemsSum = 0;
    for (const Json &item : items())
        itemsSum += itemQuantity(item) * itemUnitPrice(item);
    const double stated = number(jsonMember(_receipt, "subtotal")).value_or(0);
    // The stated subtotal is used only if it agrees with the rows to about a cent, or if the rows
    // have no value. With rows of 220 and a stated 180 that already has a promotion of 40 taken
    // off, the result is 220; using 180 would let discount() take the 40 off twice.
    if (stated > nearZero && (itemsSum <= nearZero || std::fabs(stated - itemsSum) <= 0.01))
        return stated;
    if (itemsSum > nearZero)
        return itemsSum;
    return number(jsonMember(_receipt, "total_amount")).value_or(0);
}

double TaxInvoiceDocument::discount() const
{
    // The sign is dropped because callers subtract the result, so a receipt may hold the discount
    // as -20 or 20.
    const double stated = std::fabs(firstNumber(_receipt, {"total_discount", "discount_amount", "discount"}).value_or(0));
    if (stated > nearZero)
        return stated;
    double sum = 0;
    for (const Json &item : items())
        sum += std::fabs(itemDiscount(item));
    return sum;
}

double TaxInvoiceDocument::total() const
{
    const double stated = firstNumber(_receipt, {"total_amount", "total"}).value_or(0);
    // A stated total of zero counts as absent and is replaced by the subtotal less the discount.
    return stated > nearZero ? stated : subtotal() - discount();
}

InvoiceVat TaxInvoiceDocument::vat() const
{
    StoreVat store = storeVatOf(_seller);
    // Overrides what storeVatOf() found, because sellerTaxId() also accepts the tax id printed on
    // the receipt.
    store.hasTaxId = !sellerTaxId().isEmpty();
    const SaleVat sale = saleVat(_receipt, total(), store, saleTime());
    InvoiceVat vat;
    vat.shown = sale.applies;
    vat.rate = sale.rate;
    vat.excluded = sale.excluded;
    vat.amount = sale.amount;
    vat.beforeVat = sale.beforeVat;
    // arg() replaces both %1 markers with the one rate, so a rate of 7 reads "7% (VAT 7%)".
    if (vat.shown)
        vat.label = QStringLiteral("ภาษีมูลค่าเพิ่ม %1% (VAT %1%):").arg(percentText(vat.rate));
    else
        vat.label = QStringLiteral("ภาษีมูลค่าเพิ่ม (VAT):");
    return vat;
}

// The gap between the total and the figures leading to it, each rounded to cents first. VAT is
// added only when it comes on top of the prices; included VAT is already in the subtotal. For
// example 99.50 without discount plus 6.97 VAT makes 106.47, so a total of 106.50 leaves 0.03. The
// result is negative when the total was rounded down.
double TaxInvoiceDocument::rounding() const
{
    if (items().isEmpty())
        return 0;
    auto cents = [](double amount) { return std::round(amount * 100) / 100; };
    const InvoiceVat vat = this->vat();
    const double shown = cents(subtotal()) - cents(discount()) + (vat.excluded ? cents(vat.amount) : 0);
    const double difference = cents(cents(total()) - shown);
    // The difference is already rounded to cents, so a single cent equals 0.01 exactly and still
    // counts.
    return std::fabs(difference) >= 0.01 ? difference : 0;
}

QString TaxInvoiceDocument::amountInWords() const
{
    return ThaiBahtTextHelper::toThaiBaht(total());
}

// ---- document --------------------------------------------------------------------------------------

namespace {

// Gives none for a missing, non-text or unreadable time and leaves the fallback to the caller. The
// first key present decides, so an unreadable created_at does not lead to date.
std::optional<QDateTime> receiptTime(const Json &receipt)
{
    const Json &value = jsonFirstPresent(receipt, {"created_at", "date"});
    if (!value.is_string())
        return std::nullopt;
    const QString text = jsonText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    // A time with an offset must be moved to local time before its day is printed: at UTC+7,
    // 18:30Z is 01:30 on the next day.
    return time.toLocalTime();
}

} // namespace

QDateTime TaxInvoiceDocument::saleTime() const
{
    return receiptTime(_receipt).value_or(clock());
}

QString TaxInvoiceDocument::formattedDate() const
{
    return saleTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString TaxInvoiceDocument::formattedTime() const
{
    return saleTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(" น.");
}

QString TaxInvoiceDocument::cashier() const
{
    const QString name = firstNonEmptyText(_receipt, {"cashier_name", "cashier"});
    return name.isEmpty() ? QStringLiteral("พนักงาน") : name;
}

// Codes match in any letter case, a missing one counts as cash, and an unknown one is printed as
// it is in upper case.
QString TaxInvoiceDocument::paymentMethodLabel() const
{
    QString method = firstNonEmptyText(_receipt, {"payment_method", "paymentMethod"}).toUpper();
    if (method.isEmpty())
        method = QStringLiteral("CASH");
    if (method == QLatin1String("CASH"))
        return QStringLiteral("เงินสด (CASH)");
    if (method == QLatin1String("PROMPTPAY") || method == QLatin1String("QR"))
        return QStringLiteral("พร้อมเพย์ (PromptPay QR)");
    if (method == QLatin1String("CREDIT") || method == QLatin1String("CREDIT_CARD"))
        return QStringLiteral("บัตรเครดิต (Credit Card)");
    if (method == QLatin1String("TRANSFER"))
        return QStringLiteral("โอนเงิน (Bank Transfer)");
    return method;
}

// Splits the rows so that the last page never holds more than 7, while earlier pages take up to
// 10. 15 rows give 10 and 5; 18 give 10, 4 and 4. No rows still give one empty page, so there is
// always a last page.
QList<A4InvoicePageData> TaxInvoiceDocument::paginate(const QList<Json> &items)
{
    QList<QList<Json>> chunks;
    if (items.size() <= 7) {
        chunks << items;
    } else {
        qsizetype at = 0;
        while (at < items.size()) {
            const qsizetype remaining = items.size() - at;
            // With more than 14 rows left, taking 10 leaves at least 5, so no page ends up empty.
            if (remaining > 14) {
                chunks << items.mid(at, 10);
                at += 10;
            } else if (remaining >= 8) {
                // Splits 8 to 14 rows into two halves, the first taking the odd row: 9 become 5
                // and 4. Both halves hold at most 7.
                const qsizetype first = (remaining + 1) / 2;
                chunks << items.mid(at, first) << items.mid(at + first);
                break;
            } else {
                chunks << items.mid(at);
                break;
            }
        }
    }
    QList<A4InvoicePageData> pages;
    int startNo = 1;
    double running = 0;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        A4InvoicePageData page;
        page.pageIndex = int(i);
        page.totalPages = int(chunks.size());
        page.items = chunks[i];
        // Row numbers start at 1 and run on across pages: for pages of 10, 4 and 4 rows the starts
        // are 1, 11 and 15.
        page.startNo = startNo;
        page.isLastPage = i == chunks.size() - 1;
        // Includes the rows of all earlier pages, so the last page carries the sum of every row.
        running += itemsSubtotal(page.items);
        page.runningSubtotal = running;
        startNo += int(page.items.size());
        pages << page;
    }
    return pages;
}

// Prefers a short number already on the receipt and otherwise builds one from the sale's day and
// the order id.
QString TaxInvoiceDocument::derivedInvoiceNo(const Json &receipt)
{
    for (const char *key : {"bill_no", "receipt_no", "invoice_no", "receipt_number", "queue_no"}) {
        const Json &value = jsonMember(receipt, key);
        const QString text = (value.is_string() || value.is_number()) ? jsonText(value).trimmed() : QString();
        // Values with a hyphen or longer than 12 characters are passed over and the next key is
        // tried.
        if (text.isEmpty() || text.contains(QLatin1Char('-')) || text.size() > 12)
            continue;
        // "#a12" becomes "INV-A12", while "inv7" becomes "INV7" without a second prefix.
        const QString cleaned = QString(text).remove(QLatin1Char('#')).trimmed().toUpper();
        return cleaned.startsWith(QLatin1String("INV")) ? cleaned : QStringLiteral("INV-") + cleaned;
    }
    const QDateTime time = receiptTime(receipt).value_or(clock());
    QString id = firstNonEmptyText(receipt, {"order_id", "orderId", "id"});
    static const QRegularExpression notAlphanumeric(QStringLiteral("[^A-Za-z0-9]"));
    // Punctuation goes before the last four characters are taken, so "ab-12345f" ends the number
    // with "345F". A shorter id is used whole, without padding.
    id = id.remove(notAlphanumeric).toUpper();
    if (id.size() > 4)
        id = id.right(4);
    if (id.isEmpty())
        id = QStringLiteral("0001");
    return QStringLiteral("INV-") + time.toString(QStringLiteral("yyMMdd")) + QLatin1Char('-') + id;
}

// Replaces each character other than ASCII letters, digits, hyphen and underscore by one
// underscore: "INV/12 3" becomes "INV_12_3".
QString TaxInvoiceDocument::fileNumber(const QString &invoiceNo)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    return QString(invoiceNo).replace(unsafe, QStringLiteral("_"));
}

// ---- seller data -----------------------------------------------------------------------------------

QCoro::Task<Json> loadTaxInvoiceSeller(QString brandId)
{
    // Built in layers, where later ones overwrite earlier ones: the cached profile, the store's
    // cached settings, then the config inside those settings. Single preferences only fill gaps at
    // the end. The brand id is taken by value so that it is still valid after the co_await.
    Json seller = Json::object();
    if (brandId.isEmpty())
        co_return seller;
    if (const std::optional<CachedProfile> profile = co_await ProfileCacheService::load(brandId);
        profile && profile->is_object()) {
        // The erasures below must come before the settings are merged, since a phone from the
        // settings is the store's own and has to stay.
        for (auto it = profile->begin(); it != profile->end(); ++it)
            seller[it.key()] = it.value();
        // The profile is the signed-in person's: their own phone is not the store's.
        seller.erase("phone");
        // Nor does the profile's own time date the store's VAT setting.
        seller.erase("updated_at");
        seller.erase("vat_updated_at");
    }
    PreferencesStore &preferences = PreferencesStore::instance();
    if (const auto cached = preferences.getString(BrandSettings::cacheKey(brandId))) {
        const Json settings = jsondecode::decodeOrDiscarded(cached->toStdString());
        if (settings.is_object()) {
            // A null in the settings also overwrites the profile's value, which lets the
            // preferences below fill that key.
            for (auto it = settings.begin(); it != settings.end(); ++it)
                seller[it.key()] = it.value();
            // The config may be an object or JSON text holding one; anything else is ignored.
            Json config = jsonMember(settings, "config");
            if (config.is_string())
                config = jsondecode::decodeOrDiscarded(config.get<std::string>());
            if (config.is_object())
                for (auto it = config.begin(); it != config.end(); ++it)
                    seller[it.key()] = it.value();
            // When the store's settings last changed, so a sale after it is known to have had them; the
            // profile's own time says nothing about the store.
            seller.erase("vat_updated_at");
            // Read from the config and settings themselves, not from the merged seller, where the
            // origin of a time can no longer be told. The config's own times come before the
            // settings' time.
            Json changed = config.is_object() ? jsonFirstPresent(config, {"vat_updated_at", "updated_at"}) : Json();
            if (changed.is_null())
                changed = jsonMember(settings, "updated_at");
            // When no time is found, the seller keeps neither key and the VAT setting stays
            // undated.
            if (!changed.is_null())
                seller["vat_updated_at"] = changed;
            // Only that time dates the VAT setting (storeVatOf would take a profile's `updated_at`).
            seller.erase("updated_at");
        }
    }
    auto fillFromPreference = [&](const char *key, const QString &preference) {
        const QString stored = preferences.getString(preference).value_or(QString()).trimmed();
        // Only a missing or null key is filled; an empty string already in the seller counts as a
        // value and stays.
        if (!stored.isEmpty() && jsonMember(seller, key).is_null())
            seller[key] = stored.toStdString();
    };
    fillFromPreference("tax_id", BrandSettings::taxIdKey(brandId));
    fillFromPreference("address", BrandSettings::addressKey(brandId));
    co_return seller;
}

} // namespace app
