/*
 * Talks to the server about master products, categories and the import from the central catalogue.
 * Each request gets its token from token() and goes out through sendInventoryRequest(). Failures
 * are reported in two ways: the loading calls, createCategory() and uploadPicture() throw an
 * InventoryError, while save() and remove() return the message, with nullopt for success. The
 * batch calls run one item after another and count what was accepted, so a single refusal does not
 * stop the rest.
 */
#include "app/catalogue/master_api.h"

#include "app/catalogue/import_rules.h"
#include "app/catalogue/master_rules.h"
#include "app/catalogue/menu_api.h"
#include "app/catalogue/product_upload.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database.h"
#include "app/data/database_helper.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/session/api_service.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace app::catalogue {

namespace {

const QString kNoSession = QStringLiteral("ไม่พบเซสชันการล็อกอิน กรุณาล็อกอินใหม่อีกครั้ง");

// Turns an absent token into an exception, so no request is sent without a session and callers
// need no check of their own.
QCoro::Task<QString> token()
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(kNoSession);
    co_return *token;
}

QString masterProductsUrl()
{
    return ApiService::baseUrl() + QStringLiteral("/master-products");
}

// A null list counts as empty, but any other value that is not an array is an error, so that a
// malformed reply does not pass for an empty catalogue. The elements are copied and do not depend
// on the reply.
std::vector<Json> listOf(const Json &reply, const char *key)
{
    const Json &list = jsonMember(reply, key);
    if (list.is_null())
        return {};
    if (!list.is_array())
        throw InventoryError(QStringLiteral("ข้อมูลตอบกลับจากเซิร์ฟเวอร์ไม่ถูกต้อง"));
    return std::vector<Json>(list.begin(), list.end());
}


} // namespace

QCoro::Task<MasterData> MasterApi::fetch()
{
    // The checks run from the specific to the general: 401 gets its own message to log in again,
    // any other status but 200 shows its number, and only then is the server's own verdict read.
    const InventoryReply reply = co_await sendInventoryRequest("GET", masterProductsUrl(), co_await token());
    if (reply.status == 401)
        throw InventoryError(QStringLiteral("เซสชันหมดอายุ กรุณาล็อกอินใหม่อีกครั้ง (401)"));
    if (reply.status != 200)
        throw InventoryError(QStringLiteral("การเชื่อมต่อผิดพลาด (Status Code: %1)").arg(reply.status));
    if (!reply.accepted())
        throw InventoryError(reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ตอบรับข้อมูลล้มเหลว")));
    co_return MasterData{listOf(reply.body, "products"), listOf(reply.body, "categories")};
}

// The record is taken by value because a coroutine outlives the call: a reference could dangle
// once it is suspended. The other calls here take their arguments the same way.
QCoro::Task<std::optional<QString>> MasterApi::save(Json record)
{
    try {
        const InventoryReply reply = co_await sendInventoryRequest("POST", masterProductsUrl(), co_await token(), record);
        if (reply.accepted())
            co_return std::nullopt;
        co_return reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการบันทึก"));
    } catch (const std::exception &error) {
        co_return inventoryErrorMessage(error);
    }
}

// The server goes first. If it refuses or the request fails, the function returns before the local
// copy is touched, so the product stays in both places.
QCoro::Task<std::optional<QString>> MasterApi::remove(QString brandId, QString id)
{
    try {
        const InventoryReply reply =
            co_await sendInventoryRequest("DELETE", masterProductUrl(ApiService::baseUrl(), id), co_await token());
        if (!reply.accepted())
            co_return reply.errorOr(QStringLiteral("ลบสินค้าล้มเหลว"));
    } catch (const std::exception &error) {
        co_return inventoryErrorMessage(error);
    }
    try {
        co_await removeLocalProductCopy(brandId, id);
    } catch (const std::exception &error) {
        // The product is already gone from the server, so a failure here is only logged and the
        // removal still counts as done.
        qWarning().noquote() << "[MASTER] local copy of" << id << "stays:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<int> MasterApi::removeMany(QString brandId, QStringList ids)
{
    int accepted = 0;
    for (const QString &id : ids) {
        // remove() hands failures back as text, so the loop goes on: of 5 ids with one refused,
        // the result is 4.
        const std::optional<QString> refused = co_await remove(brandId, id);
        if (!refused)
            ++accepted;
    }
    co_return accepted;
}

QCoro::Task<std::optional<Json>> MasterApi::createCategory(Json body)
{
    const InventoryReply reply = co_await sendInventoryRequest(
        "POST", ApiService::baseUrl() + QStringLiteral("/master-categories"), co_await token(), body);
    if (!reply.accepted())
        throw InventoryError(reply.errorOr(QStringLiteral("บันทึกล้มเหลว")));
    const Json &data = jsonMember(reply.body, "data");
    // The category was accepted but the reply does not describe it; nullopt tells the caller so,
    // whereas a refusal throws.
    if (!data.is_object())
        co_return std::nullopt;
    co_return data;
}

QCoro::Task<std::vector<Json>> MasterApi::adminProducts()
{
    const InventoryReply reply =
        co_await sendInventoryRequest("GET", ApiService::adminProducts(), co_await token());
    if (!reply.accepted())
        throw InventoryError(QStringLiteral("ไม่สามารถโหลดข้อมูลสินค้าแอดมินกลางได้"));
    co_return listOf(reply.body, "products");
}

// Posts the picks one by one and then reports the accepted ids in a single PATCH. The try block
// sits inside the loop, so a refused or failed product is skipped and the next one is still sent.
QCoro::Task<ImportRun> MasterApi::importProducts(std::vector<Json> picked, std::optional<QString> categoryId)
{
    ImportRun run;
    for (const Json &product : picked) {
        try {
            const Json map = importMap(product, categoryId);
            const InventoryReply reply = co_await sendInventoryRequest("POST", masterProductsUrl(), co_await token(), map);
            if (!reply.accepted())
                continue;
            ++run.accepted;
            const Json &id = jsonMember(product, "id");
            // A product without an id still counts as accepted but cannot be reported, so accepted
            // may be larger than the number of importedIds.
            if (!id.is_null())
                run.importedIds << jsonText(id);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[MASTER] import of one product failed:" << error.what();
        }
    }
    // With no ids there is nothing to report. The report comes after the products are stored, so a
    // failure to send it is logged and leaves the result of the run unchanged.
    if (!run.importedIds.isEmpty()) {
        try {
            co_await sendInventoryRequest("PATCH", ApiService::adminProducts(), co_await token(),
                                          importReport(run.importedIds));
        } catch (const std::exception &error) {
            qWarning().noquote() << "[MASTER] import report not sent:" << error.what();
        }
    }
    co_return run;
}

QCoro::Task<QString> MasterApi::uploadPicture(QByteArray bytes, QString fileName, QString brandId)
{
    try {
        co_return co_await uploadProductPicture(std::move(bytes), std::move(fileName), std::move(brandId));
    } catch (const std::exception &error) {
        // Gives callers one exception type with the original text, whatever standard exception the
        // upload threw.
        throw InventoryError(QString::fromUtf8(error.what()));
    }
}

} // namespace app::catalogue
