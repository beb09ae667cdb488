#pragma once

#include "engine/json.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// Import from the central catalogue, without widgets: the pack test, the dialog's filter, the bodies sent.
namespace app::catalogue {

// is_pack true / 1 / "true", else the name (pack words, "x 12", "×6", "*24").
bool _isPackProduct(const Json &adminProduct);

struct ImportFilter {
    std::vector<Json> rows;
    int singleCount = 0;
    int packCount = 0;
    int totalCount = 0;
};
// Drops products whose barcode the store already has, keeps those matching the search (name or barcode,
// case-folded), counts singles and packs, then keeps the rows of `packFilter` ("SINGLE", "PACK", "ALL").
ImportFilter filterAdminProducts(const std::vector<Json> &all, const QSet<QString> &existingBarcodes,
                                 const QString &searchQuery, const QString &packFilter);

// Select-all of the listed rows: clears them when all are picked, else picks them; other picks stay.
void toggleSelectAll(QSet<QString> &selected, const std::vector<Json> &rows);
// The picked products, in reply order (also those not listed now).
std::vector<Json> pickedProducts(const std::vector<Json> &all, const QSet<QString> &selected);

// The new master product made from one central product.
Json importMap(const Json &adminProduct, const std::optional<QString> &categoryId);
// PATCH body: action "increment_import" and the accepted ids.
Json importReport(const QStringList &acceptedIds);

// The toast after a run: none when nothing was imported (an import where all was refused is no success).
struct ImportOutcome {
    bool success;
    QString message;
};
ImportOutcome importOutcome(int accepted, int total);

} // namespace app::catalogue
