/*
 * Makes the stock requests to the back end and turns their replies into plain JSON or an
 * InventoryError. The calls first fetch the session's token, and those bound to a store its brand
 * as well, and throw before sending anything if one is missing. Reads return the reply or its
 * "data" list; the two uploads build their body with receiveBody or adjustBody and share upload().
 * No state is kept between calls.
 */
#include "app/inventory/stock_api.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/stock_rules.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"

#include <QDateTime>

namespace app {

namespace {

const QString kServerFault = QStringLiteral("เกิดข้อผิดพลาดจากเซิร์ฟเวอร์");

// Copies the objects in the reply's "data" and skips other entries. If "data" is not an array the
// result is an empty list and not an error.
std::vector<Json> dataList(const Json &reply)
{
    std::vector<Json> list;
    const Json &data = jsonMember(reply, "data");
    if (data.is_array())
        for (const Json &entry : data)
            if (entry.is_object())
                list.push_back(entry);
    return list;
}

// Takes its arguments by value, so they live in the coroutine while the request is pending.
// Returning normally means the back end accepted the upload.
QCoro::Task<> upload(QString url, Json body, QString token)
{
    const InventoryReply reply = co_await sendInventoryRequest("POST", url, token, std::move(body));
    if (!reply.accepted())
        throw InventoryError(reply.errorOr(kServerFault));
}

} // namespace

// The environment is read on each call. Trailing slashes are cut one by one, so "images//" becomes
// "images", and a value made of slashes alone becomes empty.
QString productImageBase()
{
    QString base = qEnvironmentVariable("PLATTERA_IMAGE_BASE_URL").trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QCoro::Task<Json> StockApi::overview()
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
    const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::stockOverview(), *token);
    if (!reply.accepted())
        throw InventoryError(reply.errorOr(QStringLiteral("เกิดข้อผิดพลาดในการโหลดข้อมูล")));
    co_return reply.body;
}

QCoro::Task<std::vector<Json>> StockApi::balance()
{
    const QString brandId = co_await StorageService::getBrandId();
    const std::optional<QString> token = co_await inventoryToken();
    if (brandId.isEmpty() || !token)
        throw InventoryError(QStringLiteral("กรุณาล็อกอินใหม่"));
    const InventoryReply reply =
        co_await sendInventoryRequest("GET", ApiService::baseUrl() + QStringLiteral("/stock/list"), *token);
    // Tested before accepted(), so another status is shown by its number, such as "Server Error:
    // 503", whatever the body says.
    if (reply.status != 200)
        throw InventoryError(QStringLiteral("Server Error: %1").arg(reply.status));
    if (!reply.accepted())
        throw InventoryError(reply.errorOr(QStringLiteral("โหลดข้อมูลผิดพลาด")));
    co_return dataList(reply.body);
}

QCoro::Task<std::vector<Json>> StockApi::history()
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"));
    const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::stockHistory(), *token);
    if (!reply.accepted())
        throw InventoryError(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"));
    co_return dataList(reply.body);
}

// This request uses "brand_id" and "ref_no", while adjustBody uses "brandId" and "refNo"; the two
// bodies cannot share their keys. A blank reference is sent as an empty string.
Json StockApi::receiveBody(const QString &brandId, const QString &refNo, const SqlRows &drafts)
{
    Json items = Json::array();
    for (const Json &row : drafts)
        items.push_back(Json{{"product_id", jsonText(row, "product_id").toStdString()}, {"qty", jsonMember(row, "qty")}});
    return Json{{"brand_id", brandId.toStdString()},
                {"ref_no", refNo.trimmed().toStdString()},
                {"note", "รับเข้าผ่านแอป"},
                {"items", items}};
}

// Depends on its arguments alone, the time included, so the same input gives the same body.
Json StockApi::adjustBody(const QString &brandId, const QString &refNo, const SqlRows &drafts, qint64 nowMs)
{
    Json items = Json::array();
    // The product id comes from "product_id", or from "id" where that is not present. The quantity
    // keeps its sign, so a draft of -3 is sent as -3.
    for (const Json &row : drafts)
        items.push_back(Json{{"product_id", jsonFirstPresent(row, {"product_id", "id"})},
                             {"qty", jsonMember(row, "qty")},
                             {"type", jsonMember(row, "type")}});
    // Trimmed before the test, so a reference of spaces counts as blank and gets a generated one,
    // while " A-12 " is sent as "A-12".
    const QString typed = refNo.trimmed();
    return Json{{"brandId", brandId.toStdString()},
                {"refNo", (typed.isEmpty() ? stock::generatedAdjustmentReference(nowMs) : typed).toStdString()},
                {"note", "ปรับปรุงสต็อกหน้าร้าน"},
                {"items", items}};
}

// The checks come before the upload, so an error from them means nothing was sent.
QCoro::Task<> StockApi::receive(QString brandId, QString refNo, SqlRows drafts)
{
    const QString storedBrand = co_await StorageService::getBrandId();
    const std::optional<QString> token = co_await inventoryToken();
    if (storedBrand.isEmpty() || !token)
        throw InventoryError(QStringLiteral("ไม่พบข้อมูลยืนยันตัวตน กรุณาล็อกอินใหม่"));
    // The drafts were counted for `brandId`; a store switched meanwhile must not take them.
    if (storedBrand != brandId)
        throw InventoryError(QStringLiteral("ร้านที่เข้าสู่ระบบเปลี่ยนไป กรุณาเปิดหน้านี้ใหม่"));
    co_await upload(ApiService::baseUrl() + QStringLiteral("/stock/receive"), receiveBody(brandId, refNo, drafts),
                    *token);
}

// `brandId` is the store the drafts were counted for, and the session's brand is read afresh to
// compare with it. If the user has switched stores since, the call throws and the rows are not
// booked to the wrong one.
QCoro::Task<> StockApi::adjust(QString brandId, QString refNo, SqlRows drafts)
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(QStringLiteral("ไม่พบ Token กรุณาล็อกอินใหม่"));
    const QString storedBrand = co_await StorageService::getBrandId();
    if (storedBrand.isEmpty())
        throw InventoryError(QStringLiteral("ไม่พบ Brand ID กรุณาล็อกอินใหม่"));
    if (storedBrand != brandId)
        throw InventoryError(QStringLiteral("ร้านที่เข้าสู่ระบบเปลี่ยนไป กรุณาเปิดหน้านี้ใหม่"));
    co_await upload(ApiService::adjustStock(), adjustBody(brandId, refNo, drafts, QDateTime::currentMSecsSinceEpoch()),
                    *token);
}

} // namespace app
