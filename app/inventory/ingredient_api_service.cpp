/*
 * Sends the ingredient requests to the back end and turns the replies into records. The request
 * methods build an address or a JSON body and hand it to call(), which fetches the token, sends,
 * and throws InventoryError when there is no session or the reply is not accepted. Replies that
 * carry records then go through objectsOf() or objectOf(), which check their shape. The fallback
 * text each method supplies serves both a refused call and a malformed reply.
 */
#include "app/inventory/ingredient_api_service.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/session/api_service.h"

#include <QDateTime>
#include <QUrl>
#include <QStringList>

namespace app {

namespace {

QString endpoint()
{
    return ApiService::baseUrl() + QStringLiteral("/ingredients");
}

QString withQuery(const QList<std::pair<QString, QString>> &items)
{
    // Each value percent-encoded whole, so a search text cannot add or end parameters.
    QStringList pairs;
    // A search for "a&b=1" goes out as search=a%26b%3D1. Keys are not encoded, so they have to be
    // plain literals.
    for (const auto &[key, value] : items)
        pairs.append(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return endpoint() + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

Json nullable(const std::optional<QString> &text)
{
    // An absent text becomes JSON null, so its key is still present in the body; an empty text
    // stays an empty string.
    return text ? Json(text->toStdString()) : Json();
}

// Sends and checks one call; the accepted reply's body.
QCoro::Task<Json> call(QByteArray method, QString url, std::optional<Json> body, QString fallback)
{
    // Asked for on each call and not kept here. Without a token the call ends before anything is
    // sent.
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(IngredientApiService::kSessionExpired);
    const InventoryReply reply = co_await sendInventoryRequest(method, url, *token, std::move(body));
    if (!reply.accepted())
        throw InventoryError(reply.errorOr(fallback));
    co_return reply.body;
}

// A null list gives an empty result, but any other value that is not an array throws. One entry
// that is not an object rejects the whole reply, so [{...}, 5] yields no records and callers can
// rely on each record being an object.
std::vector<Json> objectsOf(const Json &reply, const char *key, const QString &fallback)
{
    std::vector<Json> records;
    const Json &list = jsonMember(reply, key);
    if (list.is_null())
        return records;
    if (!list.is_array())
        throw InventoryError(fallback);
    for (const Json &entry : list) {
        if (!entry.is_object())
            throw InventoryError(fallback);
        records.push_back(entry);
    }
    return records;
}

// Stricter than objectsOf(): null throws as well, because the caller is promised the record that
// was just created.
Json objectOf(const Json &reply, const char *key, const QString &fallback)
{
    const Json &value = jsonMember(reply, key);
    if (!value.is_object())
        throw InventoryError(fallback);
    return value;
}

} // namespace

// Makes the same token check as call() and throws the same session error, so the result always
// carries a bearer token.
QCoro::Task<HttpHeaders> IngredientApiService::headers()
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(kSessionExpired);
    co_return HttpHeaders{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                          {QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()}};
}

QString IngredientApiService::listUrl(const QString &search)
{
    // The search is trimmed, and a blank one is left out: " rice " gives limit=100&search=rice,
    // while "  " gives limit=100 alone.
    QList<std::pair<QString, QString>> items{{QStringLiteral("limit"), QStringLiteral("100")}};
    if (!search.trimmed().isEmpty())
        items.append({QStringLiteral("search"), search.trimmed()});
    return withQuery(items);
}

QCoro::Task<std::vector<Json>> IngredientApiService::list(QString search)
{
    const QString fallback = QStringLiteral("โหลดวัตถุดิบไม่สำเร็จ");
    const Json reply = co_await call("GET", listUrl(search), std::nullopt, fallback);
    co_return objectsOf(reply, "ingredients", fallback);
}

QCoro::Task<IngredientMetadata> IngredientApiService::metadata()
{
    const QString fallback = QStringLiteral("โหลดหมวดหมู่และหน่วยไม่สำเร็จ");
    const QString url = withQuery({{QStringLiteral("view"), QStringLiteral("metadata")}});
    const Json reply = co_await call("GET", url, std::nullopt, fallback);
    IngredientMetadata metadata;
    // Both lists come from one reply, and a malformed one throws, so the caller never gets the
    // categories without the units.
    metadata.categories = objectsOf(reply, "categories", fallback);
    metadata.units = objectsOf(reply, "units", fallback);
    co_return metadata;
}

QCoro::Task<std::vector<Json>> IngredientApiService::history()
{
    const QString fallback = QStringLiteral("โหลดประวัติไม่สำเร็จ");
    const QString url = withQuery({{QStringLiteral("view"), QStringLiteral("history")},
                                   {QStringLiteral("limit"), QStringLiteral("100")}});
    const Json reply = co_await call("GET", url, std::nullopt, fallback);
    co_return objectsOf(reply, "movements", fallback);
}

QCoro::Task<> IngredientApiService::movement(QString ingredientId, QString movementType, std::optional<QString> note,
                                             double quantityDelta)
{
    // The delta is passed on as it is, so the caller has to convert it to base units beforehand,
    // as the adjustment screen does with adjustmentDelta().
    Json body{{"action", "adjust"},
              {"ingredient_id", ingredientId.toStdString()},
              {"quantity_delta", quantityDelta},
              {"movement_type", movementType.toStdString()},
              {"note", nullable(note)}};
    // The reply body is dropped: returning without an exception is the sign that the movement was
    // accepted.
    co_await call("POST", endpoint(), std::move(body), QStringLiteral("บันทึกยอดวัตถุดิบไม่สำเร็จ"));
}

QCoro::Task<> IngredientApiService::addIngredientUnit(QString ingredientId, QString unitId, double conversionToBase)
{
    Json body{{"action", "add_ingredient_unit"},
              {"ingredient_id", ingredientId.toStdString()},
              {"unit_id", unitId.toStdString()},
              {"conversion_to_base", conversionToBase}};
    co_await call("POST", endpoint(), std::move(body), QStringLiteral("เพิ่มหน่วยรับเข้าไม่สำเร็จ"));
}

QCoro::Task<Json> IngredientApiService::createUnit(QString name, QString symbol)
{
    const QString fallback = QStringLiteral("สร้างหน่วยไม่สำเร็จ");
    // The new unit is sent with no conversion factor of its own. What it is worth in base units is
    // set for each ingredient through addIngredientUnit().
    Json body{{"action", "create_unit"},
              {"name", name.toStdString()},
              {"symbol", symbol.toStdString()},
              {"dimension", "custom"},
              {"factor_to_canonical", nullptr}};
    const Json reply = co_await call("POST", endpoint(), std::move(body), fallback);
    co_return objectOf(reply, "unit", fallback);
}

QCoro::Task<> IngredientApiService::create(Json body)
{
    // No "action" is added here, unlike in the other posting methods, so the body must already
    // hold everything the back end needs.
    co_await call("POST", endpoint(), std::move(body), QStringLiteral("เพิ่มวัตถุดิบไม่สำเร็จ"));
}

QCoro::Task<Json> IngredientApiService::createCategory(QString name)
{
    const QString fallback = QStringLiteral("สร้างหมวดหมู่ไม่สำเร็จ");
    Json body{{"action", "create_category"}, {"name", name.toStdString()}};
    const Json reply = co_await call("POST", endpoint(), std::move(body), fallback);
    co_return objectOf(reply, "category", fallback);
}

QCoro::Task<QString> IngredientApiService::receiveBatch(std::optional<QString> invoiceNumber, Json items,
                                                        std::optional<QString> note,
                                                        std::optional<QString> supplierName)
{
    // The receipt is stamped with the current time in UTC, down to the millisecond, when this
    // method runs; the caller cannot choose another time. Invoice number, supplier and note are
    // sent as null when absent.
    Json body{{"action", "receive_batch"},
              {"invoice_number", nullable(invoiceNumber)},
              {"supplier_name", nullable(supplierName)},
              {"note", nullable(note)},
              {"received_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
              {"items", std::move(items)}};
    // The address comes from ApiService::ingredients() and not from endpoint(), so a change to
    // endpoint() does not reach this call.
    const Json reply = co_await call("POST", ApiService::ingredients(), std::move(body),
                                     QStringLiteral("บันทึกใบรับวัตถุดิบไม่สำเร็จ"));
    co_return jsonText(reply, "receipt_id");
}

} // namespace app
