#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace app {

struct IngredientMetadata {
    std::vector<Json> categories;
    std::vector<Json> units;
};

// The one gateway to the back end's ingredient stock ("/ingredients"): reads by query, writes by the body's
// `action`. Every call throws InventoryError with the reply's `error` or its own Thai fallback; without a
// session it throws before sending anything.
class IngredientApiService {
public:
    static inline const QString kSessionExpired = QStringLiteral("เซสชันหมดอายุ กรุณาเข้าสู่ระบบใหม่");

    static QCoro::Task<HttpHeaders> headers();

    static QCoro::Task<std::vector<Json>> list(QString search = QString());
    static QCoro::Task<IngredientMetadata> metadata();
    static QCoro::Task<std::vector<Json>> history();
    static QCoro::Task<> movement(QString ingredientId, QString movementType, std::optional<QString> note,
                                  double quantityDelta);
    static QCoro::Task<> addIngredientUnit(QString ingredientId, QString unitId, double conversionToBase);
    static QCoro::Task<Json> createUnit(QString name, QString symbol);
    static QCoro::Task<> create(Json body);
    static QCoro::Task<Json> createCategory(QString name);
    // Yields the receipt id as text, "" when the reply has none.
    static QCoro::Task<QString> receiveBatch(std::optional<QString> invoiceNumber, Json items,
                                             std::optional<QString> note, std::optional<QString> supplierName);

    // The address of a read with its query (limit, search, view), as the calls send it.
    static QString listUrl(const QString &search);
};

} // namespace app
