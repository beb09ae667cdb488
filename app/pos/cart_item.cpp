/*
 * Creates, matches and restores the JSON lines of an order, and reads the user's id from an access
 * token. Lines come in two shapes that must not be mixed: in a cart line "id" is the product and
 * "order_item_id" the line, with the count in "qty"; in a table line "id" is the line and
 * "product_id" the product, with the count in "quantity". The find functions each expect their own
 * shape and look for the same product, size and note. Draft rows use the table names and are
 * turned into cart lines.
 */
#include "app/pos/cart_item.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "engine/json_decode.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

namespace app::pos {

// Without the braces the text has the form that uuidOrNull() accepts.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString nowIsoUtc()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Qt gives milliseconds, so three zeros fill the fraction up to six digits: 7 s and 45 ms end
    // as "07.045000Z".
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000Z");
}

// Null, blank text and the word "null" in any letter case all count as no text; anything else
// comes back trimmed.
std::optional<QString> nonEmptyText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    const QString text = jsonText(value).trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

// Ids are compared as text, so that one held as a number can match the same one held as a string.
bool sameId(const Json &a, const Json &b)
{
    return jsonText(a) == jsonText(b);
}

// Takes either an array or its JSON text and gives back an array in every case. Blank or
// undecodable text gives an empty one, and entries that are not objects are dropped: [{"id":1}, 3]
// keeps only the first.
Json decodeToppingsList(const Json &value)
{
    Json list = Json::array();
    const Json *source = &value;
    // Declared outside the branch because source points at it until the end of the loop.
    Json decoded;
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (QString::fromStdString(text).trimmed().isEmpty())
            return list;
        decoded = jsondecode::decodeOrDiscarded(text);
        source = &decoded;
    }
    if (!source->is_array())
        return list;
    for (const Json &entry : *source) {
        if (entry.is_object())
            list.push_back(entry);
    }
    return list;
}

bool isCancelledItem(const Json &line)
{
    return jsonText(jsonMember(line, "status")).toLower() == QLatin1String("cancelled");
}

namespace {

Json imageAddressOf(const Json &product)
{
    const Json &address = jsonMember(product, "image_url");
    // Only a null address falls back to image_name; an empty string is kept as it is.
    return address.is_null() ? jsonMember(product, "image_name") : address;
}

bool sameNote(const Json &a, const Json &b)
{
    return jsonText(a) == jsonText(b);
}

} // namespace

Json newCartItem(const QString &orderId, const Json &product, const QString &size, const PriceBreakdown &price,
                 const Json &note)
{
    Json line = Json::object();
    // The line gets an id of its own, so two lines for the same product stay distinct.
    line["order_item_id"] = newUuid().toStdString();
    line["order_id"] = orderId.toStdString();
    line["id"] = jsonMember(product, "id");
    line["name"] = jsonMember(product, "name");
    line["barcode"] = jsonMember(product, "barcode");
    line["image_url"] = imageAddressOf(product);
    line["local_image_path"] = jsonMember(product, "local_image_path");
    line["variant"] = size.toStdString();
    line["price"] = price.final;
    line["original_price"] = price.original;
    line["discount"] = price.discount;
    line["promotion_snapshot"] = price.promotionSnapshot;
    line["qty"] = 1;
    line["note"] = note;
    return line;
}

// Reads back the four price fields that both line builders write. 0 is the fallback for each of
// the numbers.
PriceBreakdown linePrice(const Json &line)
{
    PriceBreakdown price;
    price.final = jsonNumberOr(jsonMember(line, "price"), 0);
    price.original = jsonNumberOr(jsonMember(line, "original_price"), 0);
    price.discount = jsonNumberOr(jsonMember(line, "discount"), 0);
    price.promotionSnapshot = jsonMember(line, "promotion_snapshot");
    return price;
}

Json newTableOrderItem(const QString &groupId, const Json &product, const QString &size, const PriceBreakdown &price,
                       const Json &note)
{
    Json line = Json::object();
    line["id"] = newUuid().toStdString();
    line["order_id"] = groupId.toStdString();
    line["product_id"] = jsonMember(product, "id");
    line["product_name"] = jsonMember(product, "name");
    line["variant"] = size.toStdString();
    line["price"] = price.final;
    line["original_price"] = price.original;
    line["discount"] = price.discount;
    line["promotion_snapshot"] = price.promotionSnapshot;
    line["quantity"] = 1;
    // findLocalTableLine() relies on this status and on is_local below: a line without is_local
    // set to true is not found by it.
    line["status"] = "active";
    line["created_at"] = nowIsoUtc().toStdString();
    line["is_local"] = true;
    line["image_url"] = imageAddressOf(product);
    line["local_image_path"] = jsonMember(product, "local_image_path");
    line["note"] = note;
    return line;
}

// Gives the index of the first match, or -1 when there is none or the lines are not an array. The
// size must match exactly, including letter case, and a different note makes a different line.
int findWalkInLine(const Json &lines, const Json &product, const QString &size, const Json &note)
{
    if (!lines.is_array())
        return -1;
    const Json &productId = jsonMember(product, "id");
    for (int i = 0; i < int(lines.size()); ++i) {
        const Json &line = lines[i];
        if (sameId(jsonMember(line, "id"), productId) && jsonText(jsonMember(line, "variant")) == size &&
            sameNote(jsonMember(line, "note"), note))
            return i;
    }
    return -1;
}

int findLocalTableLine(const Json &lines, const Json &product, const QString &size, const Json &note)
{
    if (!lines.is_array())
        return -1;
    const Json &productId = jsonMember(product, "id");
    for (int i = 0; i < int(lines.size()); ++i) {
        const Json &line = lines[i];
        if (line.is_object() && sameId(jsonMember(line, "product_id"), productId) &&
            jsonText(jsonMember(line, "variant")) == size && sameNote(jsonMember(line, "note"), note) &&
            !isCancelledItem(line) && jsonMember(line, "is_local") == Json(true))
            return i;
    }
    return -1;
}

namespace {

// A stored snapshot: a non-blank text is decoded; one that does not decode stays as it was.
Json storedSnapshot(const Json &value)
{
    if (!value.is_string())
        return value;
    const std::string &text = value.get_ref<const std::string &>();
    if (QString::fromStdString(text).trimmed().isEmpty())
        return value;
    Json decoded = jsondecode::decodeOrDiscarded(text);
    return decoded.is_discarded() ? value : decoded;
}

} // namespace

// Name, prices and note come from the stored row, not from the product list, so later changes to
// the product do not alter the line. The list supplies only the pictures, which stay null when the
// product is not found.
Json cartItemFromDraftRow(const QString &orderId, const Json &row, const Json &products)
{
    const Json &productId = jsonMember(row, "product_id");
    const Json *product = nullptr;
    if (!productId.is_null() && products.is_array()) {
        for (const Json &candidate : products) {
            if (sameId(jsonMember(candidate, "id"), productId)) {
                // The pointer refers into products, which does not change during this call.
                product = &candidate;
                break;
            }
        }
    }
    Json line = Json::object();
    line["order_item_id"] = jsonMember(row, "id");
    line["order_id"] = orderId.toStdString();
    line["id"] = productId;
    line["name"] = jsonMember(row, "product_name");
    line["image_url"] = product ? jsonFirstPresent(*product, {"image_url", "image_name", "image"}) : Json();
    line["local_image_path"] = product ? jsonMember(*product, "local_image_path") : Json();
    line["variant"] = jsonMember(row, "variant");
    line["price"] = jsonMember(row, "price");
    line["original_price"] = jsonMember(row, "original_price");
    line["discount"] = jsonMember(row, "discount");
    line["note"] = jsonMember(row, "note");
    line["promotion_snapshot"] = storedSnapshot(jsonMember(row, "promotion_snapshot"));
    line["toppings_snapshot"] = storedSnapshot(jsonMember(row, "toppings_snapshot"));
    const Json &quantity = jsonMember(row, "quantity");
    bool ok = false;
    // A missing quantity counts as 1, and so does text that is not a whole number: "3" gives 3,
    // "2.5" gives 1. Zero and negative numbers pass through unchanged.
    const int qty = quantity.is_null() ? 1 : jsonText(quantity).trimmed().toInt(&ok);
    line["qty"] = quantity.is_null() ? 1 : (ok ? qty : 1);
    return line;
}

// The token is expected as three parts joined by dots, with the claims in the middle one. A wrong
// number of parts, bad base64 or a null "sub" gives "unknown".
QString currentUserId(const QString &accessToken)
{
    const QStringList parts = accessToken.split(QLatin1Char('.'));
    if (accessToken.isEmpty() || parts.size() != 3)
        return QStringLiteral("unknown");
    QByteArray payload = parts[1].toLatin1();
    // Tokens leave out the base64 padding, so it is put back up to a multiple of four: 10
    // characters become 12.
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QStringLiteral("unknown");
    const Json claims = jsondecode::decodeOrDiscarded(std::string_view((*decoded).constData(), size_t((*decoded).size())));
    const Json &sub = jsonMember(claims, "sub");
    if (sub.is_null())
        return QStringLiteral("unknown");
    return jsonText(sub);
}

// Accepts hex digits in either case, grouped 8-4-4-4-12, and returns the id unchanged. An id in
// braces is refused.
std::optional<QString> uuidOrNull(const QString &id)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (uuid.match(id).hasMatch())
        return id;
    return std::nullopt;
}

std::optional<QString> currentUserUuidOrNull(const QString &accessToken)
{
    // The "unknown" of a token that cannot be read fails the pattern, so it becomes nullopt here.
    return uuidOrNull(currentUserId(accessToken));
}

} // namespace app::pos
