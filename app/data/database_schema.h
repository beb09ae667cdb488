#pragma once

#include "app/data/sql_executor.h"

#include <set>
#include <string>
#include <vector>

namespace app::schema {

// The CREATE statements of the local tables, shared by the first start, the upgrade steps and the checks.
extern const char *const kCreateCategories;
extern const char *const kCreateProducts;
extern const char *const kCreateDiscounts;
extern const char *const kCreateDiscountProducts;
extern const char *const kCreateOrders;
extern const char *const kCreateOrderItems;
extern const char *const kCreatePaiOrders;
extern const char *const kCreateSyncQueue;
extern const char *const kCreateStockDrafts;
extern const char *const kCreateStockAdjustmentDrafts;
extern const char *const kCreatePrinterSettings;

struct ColumnDefinition {
    const char *name;
    const char *definition;
};

// Columns that came after a table was first shipped; added, in this order, where a file lacks them.
struct ColumnCheck {
    const char *table;
    std::vector<ColumnDefinition> columns;
};

extern const ColumnCheck kOrderTokenColumns;
extern const ColumnCheck kPaiOrderVatColumns;
extern const ColumnCheck kProductOptionsColumn;
extern const ColumnCheck kOrderItemToppingsColumn;
// The catalogue copy's product order, the reply's, so the offline grid shows the products as online.
extern const ColumnCheck kProductPositionColumn;

// Names of the table's columns ("PRAGMA table_info"); empty when the table does not exist.
std::set<std::string> columnNames(SqlExecutor &db, const char *table);

// Adds each column of the check that the table lacks. An ALTER that fails throws.
void ensureColumns(SqlExecutor &db, const ColumnCheck &check);

} // namespace app::schema
