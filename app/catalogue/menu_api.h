#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace app::catalogue {

// The menu's calls on the back end. Each throws CatalogueError (or InventoryError for transport
// failures) with a Thai reason; ids go into paths percent-encoded.
namespace MenuApi {

struct MenuData {
    Json products = Json::array();
    Json categories = Json::array();
};

// GET "/products": the store's items and categories (each an empty list when absent).
QCoro::Task<MenuData> fetchMenuData(QString token);
// POST "/products" with the record (an `id` updates that item).
QCoro::Task<> saveProduct(QString token, Json record);
// DELETE "/products/" + id.
QCoro::Task<> deleteProduct(QString token, QString id);
// POST "/categories"; the created category, found again in "/products" by name when the reply lacks its
// id; null when not found.
QCoro::Task<Json> createCategory(QString token, QString brandId, QString name, int sortOrder);

// "/products/" + the id percent-encoded.
QString productUrl(const QString &id);

} // namespace MenuApi

// The sales screen's local copy of an item goes with it: its downloaded picture (only a file inside the
// store's own picture folder) and its rows. Failures are logged, never thrown.
QCoro::Task<> removeLocalProductCopy(QString brandId, QString id);
// "pos_images/<brand>" in the application-support folder, as the sales screen stores pictures.
QString productPicturesFolder(const QString &brandId);
// Whether `path` names a file inside `folder` (links resolved), never the folder itself.
bool isInsideFolder(const QString &path, const QString &folder);

} // namespace app::catalogue
