#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The master catalogue's calls to the back end. Each call takes the token valid at the time it is made.
// Failures throw InventoryError with a Thai message meant for the user.
namespace app::catalogue {

struct MasterData {
    std::vector<Json> products;
    std::vector<Json> categories;
};

struct ImportRun {
    int accepted = 0;
    QStringList importedIds;
};

class MasterApi {
public:
    static QCoro::Task<MasterData> fetch();
    // None when the back end accepted the record, else why it did not.
    static QCoro::Task<std::optional<QString>> save(Json record);
    // Asks the back end first; only an accepted delete takes the local copy (row and picture) away.
    // None when accepted, else why not.
    static QCoro::Task<std::optional<QString>> remove(QString brandId, QString id);
    // One after the other; yields how many the back end accepted.
    static QCoro::Task<int> removeMany(QString brandId, QStringList ids);
    // The created category, none when the reply had none; throws on refusal.
    static QCoro::Task<std::optional<Json>> createCategory(Json body);
    static QCoro::Task<std::vector<Json>> adminProducts();
    // One POST per product, then one PATCH with the ids the back end accepted (when there are any).
    static QCoro::Task<ImportRun> importProducts(std::vector<Json> picked, std::optional<QString> categoryId);
    // POST "/upload" into the store's folder; the picture's address.
    static QCoro::Task<QString> uploadPicture(QByteArray bytes, QString fileName, QString brandId);
};


} // namespace app::catalogue
