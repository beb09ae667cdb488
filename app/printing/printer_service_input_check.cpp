// A receipt map is measured once, whole, before any line is made of it: every value of any type, at any
// depth. A document from outside can hold anything where a text belongs (a list of a thousand entries,
// ten million characters), and wrapping, shaping or drawing such a value costs minutes or memory.
#include "app/printing/printer_service.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace app {

namespace {

const std::unordered_set<std::string_view> &scalarKeys()
{
    static const std::unordered_set<std::string_view> keys = [] {
        std::unordered_set<std::string_view> set;
        for (const char *key : PrinterService::_scalarReceiptKeys())
            set.insert(key);
        return set;
    }();
    return keys;
}

// The maps whose keys the readers take: the receipt, its items, their toppings and promotion, the cashier.
void collectReadMaps(const Json &map, std::vector<const Json *> &maps)
{
    maps.push_back(&map);
    if (const auto cashier = map.find("cashier"); cashier != map.end() && cashier->is_object())
        maps.push_back(&*cashier);
    for (const char *listKey : {"items", "order_items"}) {
        const auto list = map.find(listKey);
        if (list == map.end() || !list->is_array())
            continue;
        for (const Json &item : *list) {
            if (!item.is_object())
                continue;
            maps.push_back(&item);
            if (const auto promotion = item.find("promotion_snapshot");
                promotion != item.end() && promotion->is_object())
                maps.push_back(&*promotion);
            for (const char *toppingKey : {"toppings_snapshot", "toppings"})
                if (const auto toppings = item.find(toppingKey); toppings != item.end() && toppings->is_array())
                    for (const Json &topping : *toppings)
                        if (topping.is_object())
                            maps.push_back(&topping);
        }
    }
}

// The characters of a UTF-8 text as Qt stores them (UTF-16 units), counted up to `limit` + 1.
qsizetype utf16Length(std::string_view text, qsizetype limit)
{
    qsizetype units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1; // a four-byte sequence is a surrogate pair
        if (units > limit)
            break;
    }
    return units;
}

[[noreturn]] void refuseLongText()
{
    throw PrinterService::PrintLimitError("ข้อความในใบเสร็จยาวเกินกว่าที่เครื่องพิมพ์จะพิมพ์ได้");
}

[[noreturn]] void refuseSize()
{
    throw PrinterService::PrintLimitError("ข้อมูลในใบเสร็จมากเกินกว่าที่เครื่องพิมพ์จะพิมพ์ได้");
}

[[noreturn]] void refuseShape()
{
    throw PrinterService::PrintLimitError("ข้อมูลใบเสร็จผิดรูปแบบ เครื่องพิมพ์จึงพิมพ์ไม่ได้");
}

} // namespace

// The keys the readers take as one text or number, at every level they read (receipt, item, topping,
// promotion, cashier). A list or a map under one of them is no receipt any builder of ours makes.
const QList<const char *> &PrinterService::_scalarReceiptKeys()
{
    static const QList<const char *> keys{
        // the receipt
        "receipt_type", "receiptType", "type", "payment_method", "paymentMethod", "received_amount", "receivedAmount",
        "change_amount", "changeAmount", "cash_received", "status", "order_status", "orderStatus", "table_label",
        "tableLabel", "table", "table_name", "order_id", "orderId", "id", "bill_no", "receipt_no", "invoice_no",
        "receipt_number", "created_at", "createdAt", "paid_at", "paidAt", "date", "cashier_name", "cashierName",
        "cancel_reason", "cancelReason", "reason", "subtotal", "subTotal", "total_before_discount",
        "totalBeforeDiscount", "total_discount", "totalDiscount", "discount_amount", "discountAmount", "discount",
        "total_amount", "totalAmount", "payable_amount", "payableAmount", "total_with_vat", "totalWithVat",
        "total_price", "totalPrice", "vat_rate", "vatRate", "tax_id", "taxId", "vat_amount", "vatAmount",
        "subtotal_before_vat", "subtotalBeforeVat", "vat_mode", "vatMode", "promptpay_qr_data", "promptPayQrData",
        "promptpayQrData", "promptpay_id", "promptPayId", "promptpayId", "brand_name", "brandName", "store_name",
        "shop_name", "company_name", "companyName", "branch_type", "branchType", "branch_number", "branchNumber",
        "address", "store_address", "phone", "store_phone", "receipt_logo_path", "receiptLogoPath", "logo_path",
        "logoPath", "paper_size", "font_scale", "feed_lines", "copy_index", "copy_count",
        // an item, a topping, a promotion, the cashier
        "quantity", "qty", "amount", "price", "unit_price", "unitPrice", "line_total", "lineTotal", "item_discount",
        "itemDiscount", "original_price", "originalPrice", "regular_price", "regularPrice", "product_name",
        "productName", "name", "title", "variant", "variant_name", "variantName", "size", "note", "notes",
        "item_status", "itemStatus", "cancelled_at", "savedAmount", "saved_amount", "basePrice", "full_name"};
    return keys;
}

void PrinterService::_checkReceiptData(const Json &map)
{
    if (!map.is_object())
        refuseShape();
    // One walk without recursion: sizes, entry counts and depth of everything, readable or not.
    struct Pending {
        const Json *value;
        int depth;
    };
    std::vector<Pending> pending{{&map, 1}};
    std::size_t totalBytes = 0, totalValues = 0;
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (++totalValues > std::size_t(kMaxReceiptValues))
            refuseSize();
        if (value->is_string()) {
            const std::string &text = value->get_ref<const std::string &>();
            totalBytes += text.size();
            // UTF-8 bytes bound the characters from above; count characters only for long texts.
            if (text.size() > std::size_t(kMaxFieldChars) && utf16Length(text, kMaxFieldChars) > kMaxFieldChars)
                refuseLongText();
        } else if (value->is_structured()) {
            if (depth >= kMaxReceiptDepth)
                refuseShape();
            if (value->size() > std::size_t(kMaxListEntries))
                refuseSize();
            if (value->is_object()) {
                for (const auto &[key, child] : value->items()) {
                    totalBytes += key.size();
                    pending.push_back({&child, depth + 1});
                }
            } else {
                for (const Json &child : *value)
                    pending.push_back({&child, depth + 1});
            }
        }
        if (totalBytes > std::size_t(kMaxReceiptBytes))
            refuseSize();
    }

    // Where a reader takes one text or number, a list or a map is refused rather than printed as its JSON,
    // and a text is held to what one printed text may be: a longer one would be wrapped into hundreds of
    // lines before the picture's limit could tell.
    std::vector<const Json *> readMaps;
    collectReadMaps(map, readMaps);
    const std::unordered_set<std::string_view> &scalars = scalarKeys();
    for (const Json *read : readMaps)
        for (const auto &[key, value] : read->items()) {
            if (!scalars.count(std::string_view(key)))
                continue;
            if (value.is_structured())
                refuseShape();
            if (value.is_string() && value.get_ref<const std::string &>().size() > std::size_t(kMaxPrintedTextChars) &&
                utf16Length(value.get_ref<const std::string &>(), kMaxPrintedTextChars) > kMaxPrintedTextChars)
                refuseLongText();
        }
}

} // namespace app
