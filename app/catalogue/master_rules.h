#pragma once

#include "engine/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The master catalogue's rules without widgets: filters, card metrics, the form's record, addresses.
namespace app::catalogue {

inline const QString kAllCategories = QStringLiteral("ALL");

// "ALL"/"ทั้งหมด" first, then one entry per category: id as text (null when missing), name or "ไม่มีชื่อ".
std::vector<Json> masterCategoryEntries(const std::vector<Json> &categories);
// The name of the entry with this id, "ทั้งหมด" when none matches or it has no name.
QString masterCategoryFilterName(const std::vector<Json> &entries, const QString &selectedId);

// Name and sku case-folded, barcode as typed; then the category ("ALL" or equal to `category_id`).
std::vector<Json> filterMasterProducts(const std::vector<Json> &products, const QString &query,
                                       const QString &categoryId);

struct GridMetrics {
    int maxCardWidth;
    double aspect; // width : height
    int rowGap;
    int columnGap;
};
GridMetrics masterGridMetrics(const QString &productSize, int windowWidth);

// The trimmed `image_url` when it is non-empty text.
std::optional<QString> masterImageUrl(const Json &product);
// Grid card: the formatted amount; list row: "฿" and the price text unchanged.
QString masterPriceText(const Json &product);
QString masterCardPrice(const Json &product);
QString masterListPrice(const Json &product);
// The name of the product's category, "สินค้าทั่วไป" when none matches.
QString masterCategoryName(const std::vector<Json> &categories, const Json &product);

// Barcodes (as text) the store's master catalogue holds, blanks left out.
QSet<QString> existingBarcodes(const std::vector<Json> &products);

// Paths with the id percent-encoded.
QString masterProductUrl(const QString &baseUrl, const QString &id);

// Decimal text as a program reads it ("45", " 4.5 ", "1e2"); none for "1,000" or "".
std::optional<double> parseDecimal(const QString &text);
// Whole numbers with an optional sign; none for "5.0".
std::optional<qint64> parseWhole(const QString &text);

// What the master product form holds.
struct MasterFormInput {
    QString name;
    QString barcode;
    QString sku;
    QString price;
    QString cost;
    QString stock = QStringLiteral("0");
    QString description;
    std::optional<QString> categoryId;
    std::optional<QString> imageUrl;
    bool picturePicked = false;
};

// The form's inputs at opening: a new product (first category chosen) or the product edited.
MasterFormInput masterFormStart(const std::vector<Json> &categories, const std::optional<Json> &initial);
// "กรุณาระบุชื่อ" / "ระบุราคา", or none when the form may be saved.
std::optional<QString> masterNameError(const MasterFormInput &input);
std::optional<QString> masterPriceError(const MasterFormInput &input);
// The cost may be blank; the starting stock of a new product is a whole number, 0 or more.
std::optional<QString> masterCostError(const MasterFormInput &input);
std::optional<QString> masterStockError(const MasterFormInput &input, bool editing);
// The record sent: name, barcode, sku, price, cost_price, stock, description, category_id, image_url.
// An edited product goes without `stock`: the stock shown is read-only and may be stale.
Json masterProductRecord(const MasterFormInput &input, bool editing);
bool masterHasUnsavedChanges(const MasterFormInput &input, const std::optional<Json> &initial);

// Master category creation body: brand_id, name (trimmed), sort_order (0 unless whole).
Json masterCategoryBody(const QString &brandId, const QString &name, const QString &sortOrder);

// "ลบสินค้าสำเร็จ k/n รายการ"
QString masterBulkDeleteSummary(int accepted, int total);
// Every "Exception: " taken out.
QString withoutException(QString text);

} // namespace app::catalogue
