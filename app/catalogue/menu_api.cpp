/*
 * Carries the menu's reads and writes to the back end and clears an item's traces from the local
 * database and picture folder. A call sends one request, turns a reply that is not accepted into a
 * CatalogueError, and hands back plain JSON. The local removal stands apart: it swallows its
 * errors, so it can follow a deletion the back end has already accepted.
 */
#include "app/catalogue/menu_api.h"

#include "app/catalogue/product_upload.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/safe_file_name.h"
#include "app/data/database_helper.h"
#include "app/data/database.h"
#include "app/inventory/inventory_http.h"
#include "app/session/api_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace app::catalogue {

namespace MenuApi {

namespace {

// A missing key or a value of another type becomes an empty array, so callers can loop over the
// result without testing its type.
Json listOrEmpty(const Json &body, const char *key)
{
    const Json &value = jsonMember(body, key);
    return value.is_array() ? value : Json::array();
}

} // namespace

// Encoding keeps an id within one path segment: "a/b" becomes "a%2Fb".
QString productUrl(const QString &id)
{
    return ApiService::products() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<MenuData> fetchMenuData(QString token)
{
    const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::products(), token);
    if (!reply.accepted())
        throw CatalogueError(reply.errorOr(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต")));
    MenuData data;
    data.products = listOrEmpty(reply.body, "products");
    data.categories = listOrEmpty(reply.body, "categories");
    co_return data;
}

QCoro::Task<> saveProduct(QString token, Json record)
{
    const InventoryReply reply = co_await sendInventoryRequest("POST", ApiService::products(), token, record);
    if (!reply.accepted())
        throw CatalogueError(reply.errorOr(QStringLiteral("ปฏิเสธการบันทึก")));
}

QCoro::Task<> deleteProduct(QString token, QString id)
{
    const InventoryReply reply = co_await sendInventoryRequest("DELETE", productUrl(id), token);
    if (!reply.accepted())
        throw CatalogueError(reply.errorOr(QStringLiteral("ลบสินค้าล้มเหลว")));
}

QCoro::Task<Json> createCategory(QString token, QString brandId, QString name, int sortOrder)
{
    Json body = Json::object();
    body["brand_id"] = brandId.toStdString();
    body["name"] = name.toStdString();
    body["sort_order"] = sortOrder;
    const InventoryReply reply =
        co_await sendInventoryRequest("POST", ApiService::baseUrl() + QStringLiteral("/categories"), token, body);
    // Only an explicit `success: false` refuses; a reply without the key is judged by its status
    // alone.
    const bool refused = jsonMember(reply.body, "success") == Json(false);
    if ((reply.status != 200 && reply.status != 201) || refused)
        throw CatalogueError(reply.errorOr(QStringLiteral("เพิ่มหมวดหมู่ไม่สำเร็จ")));
    Json created = jsonMember(reply.body, "data");
    if (created.is_null())
        created = jsonMember(reply.body, "category");
    if (created.is_object() && !jsonMember(created, "id").is_null())
        co_return created;
    // The reply named no usable id, so the category is looked up by its exact name, the first
    // match winning. This fetch can throw too, at a point where the category has already been
    // created.
    const MenuData data = co_await fetchMenuData(token);
    for (const Json &category : data.categories)
        if (jsonText(jsonMember(category, "name")) == name)
            co_return category;
    co_return Json();
}

} // namespace MenuApi

QString productPicturesFolder(const QString &brandId)
{
    const QString root =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("pos_images"));
    return QDir(root).filePath(safeFileName(brandId, QStringLiteral("brand-")));
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    // canonicalFilePath() is empty for a path that does not exist, which then counts as outside.
    // The added slash keeps ".../brand-12/a.png" from passing as part of ".../brand-1".
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

QCoro::Task<> removeLocalProductCopy(QString brandId, QString id)
{
    try {
        std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
        const SqlArgs args{Json(id.toStdString())};
        // The path is read before the row is deleted, as it is stored nowhere else in this
        // function.
        const SqlRows rows = co_await db->rawQuery("SELECT local_image_path FROM products WHERE id = ?", args);
        const QString folder = productPicturesFolder(brandId);
        for (const Json &row : rows) {
            const QString path = jsonText(jsonMember(row, "local_image_path"));
            // The column is data: a path outside the store's picture folder is never ours to delete.
            if (!path.isEmpty() && isInsideFolder(path, folder))
                QFile::remove(path);
        }
        co_await db->rawDelete("DELETE FROM products WHERE id = ?", args);
    } catch (const std::exception &error) {
        qDebug() << "[MENU] local copy of" << id << "not removed:" << error.what();
    }
}

} // namespace app::catalogue
