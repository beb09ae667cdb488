/*
 * Holds the SQL text that creates the local SQLite tables and the lists of columns that a table
 * created without them must gain. The constants run nothing by themselves: a caller executes a
 * CREATE statement, or passes a ColumnCheck to ensureColumns. That function reads the table's
 * present columns through columnNames and adds the ones not found, so the table has to exist
 * first.
 */
#include "app/data/database_schema.h"

namespace app::schema {

const char *const kCreateCategories = R"(CREATE TABLE categories (
  id TEXT PRIMARY KEY,
  brand_id TEXT NOT NULL,
  name TEXT,
  sort_order INTEGER
))";

const char *const kCreateProducts = R"(CREATE TABLE products (
  id TEXT PRIMARY KEY,
  category_id TEXT,
  brand_id TEXT NOT NULL,
  barcode TEXT,
  sku TEXT,
  name TEXT,
  price REAL,
  price_special REAL,
  price_jumbo REAL,
  image_url TEXT,
  local_image_path TEXT,
  options TEXT,
  is_available INTEGER DEFAULT 1,
  item_type TEXT
))";

const char *const kCreateDiscounts = R"(CREATE TABLE discounts (
  id TEXT PRIMARY KEY,
  brand_id TEXT NOT NULL,
  type TEXT,
  value REAL,
  start_date TEXT,
  end_date TEXT,
  apply_normal INTEGER,
  apply_special INTEGER,
  apply_jumbo INTEGER,
  apply_to TEXT
))";

// The key is the pair, so a product can belong to several discounts but is listed once in each.
const char *const kCreateDiscountProducts = R"(CREATE TABLE discount_products (
  discount_id TEXT,
  product_id TEXT,
  PRIMARY KEY (discount_id, product_id)
))";

const char *const kCreateOrders = R"(CREATE TABLE orders (
  id TEXT PRIMARY KEY,
  brand_id TEXT NOT NULL,
  table_label TEXT,
  table_id TEXT,
  table_access_token TEXT,
  status TEXT,
  total_price REAL,
  type TEXT,
  payment_id TEXT,
  cancelled_at TEXT,
  cancelled_by TEXT,
  cancel_reason TEXT,
  created_at TEXT,
  updated_at TEXT
))";

const char *const kCreateOrderItems = R"(CREATE TABLE order_items (
  id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL,
  product_id TEXT,
  product_name TEXT,
  quantity INTEGER,
  price REAL,
  original_price REAL,
  discount REAL,
  variant TEXT,
  note TEXT,
  toppings_snapshot TEXT,
  promotion_snapshot TEXT,
  status TEXT,
  cancelled_at TEXT,
  cancelled_by TEXT,
  cancel_reason TEXT,
  created_at TEXT,
  updated_at TEXT
))";

const char *const kCreatePaiOrders = R"(CREATE TABLE pai_orders (
  id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL,
  brand_id TEXT NOT NULL,
  total_amount REAL,
  subtotal_before_vat REAL DEFAULT 0,
  vat_rate REAL DEFAULT 0,
  vat_mode TEXT DEFAULT 'none',
  vat_amount REAL DEFAULT 0,
  total_with_vat REAL DEFAULT 0,
  vat_snapshot TEXT,
  received_amount REAL,
  change_amount REAL,
  payment_method TEXT,
  cashier_id TEXT,
  created_at TEXT
))";

// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a later one, so ids keep rising in
// order of insertion. A row inserted without a status starts as 'pending'.
const char *const kCreateSyncQueue = R"(CREATE TABLE sync_queue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL,
  payload TEXT,
  status TEXT DEFAULT 'pending'
))";

const char *const kCreateStockDrafts = R"(CREATE TABLE stock_drafts (
  id TEXT PRIMARY KEY,
  product_id TEXT,
  barcode TEXT,
  name TEXT,
  qty INTEGER
))";

// IF NOT EXISTS lets this run again on a database that has the table; the plain CREATE TABLE
// statements above fail there.
const char *const kCreateStockAdjustmentDrafts = R"(CREATE TABLE IF NOT EXISTS stock_adjustment_drafts (
  id TEXT PRIMARY KEY,
  product_id TEXT,
  barcode TEXT,
  sku TEXT,
  name TEXT,
  image_url TEXT,
  qty INTEGER,
  type TEXT
))";

// windows_printer_name is not part of it: the printer settings store adds it on first use.
const char *const kCreatePrinterSettings = R"(CREATE TABLE IF NOT EXISTS printer_settings (
  brand_id TEXT PRIMARY KEY,
  ip TEXT,
  mac TEXT,
  copies INTEGER DEFAULT 1,
  paper_size TEXT DEFAULT '58mm',
  feed_lines INTEGER DEFAULT 2,
  font_scale INTEGER DEFAULT 100,
  updated_at TEXT
))";

const ColumnCheck kOrderTokenColumns{
    "orders", {{"table_id", "table_id TEXT"}, {"table_access_token", "table_access_token TEXT"}}};

// The defaults match those in kCreatePaiOrders and must stay in step with them. Rows already in
// the table read as the default once a column is added: vat_rate 0, vat_mode 'none', vat_snapshot
// NULL.
const ColumnCheck kPaiOrderVatColumns{"pai_orders",
                                      {{"subtotal_before_vat", "subtotal_before_vat REAL DEFAULT 0"},
                                       {"vat_rate", "vat_rate REAL DEFAULT 0"},
                                       {"vat_mode", "vat_mode TEXT DEFAULT 'none'"},
                                       {"vat_amount", "vat_amount REAL DEFAULT 0"},
                                       {"total_with_vat", "total_with_vat REAL DEFAULT 0"},
                                       {"vat_snapshot", "vat_snapshot TEXT"}}};

const ColumnCheck kProductOptionsColumn{"products", {{"options", "options TEXT"}}};

const ColumnCheck kOrderItemToppingsColumn{"order_items", {{"toppings_snapshot", "toppings_snapshot TEXT"}}};

// kCreateProducts has no position column, so even a newly created products table gets it only
// through this check.
const ColumnCheck kProductPositionColumn{"products", {{"position", "position INTEGER"}}};

std::set<std::string> columnNames(SqlExecutor &db, const char *table)
{
    std::set<std::string> names;
    for (const Json &column : db.rawQuery(std::string("PRAGMA table_info(") + table + ")"))
        names.insert(column.at("name").get<std::string>());
    return names;
}

// Running it again is harmless: with table_id present and table_access_token absent, only the
// second is added.
void ensureColumns(SqlExecutor &db, const ColumnCheck &check)
{
    const std::set<std::string> present = columnNames(db, check.table);
    for (const ColumnDefinition &column : check.columns) {
        // SQLite's ADD COLUMN has no IF NOT EXISTS and fails on a duplicate, hence the test first.
        if (!present.count(column.name))
            db.execute(std::string("ALTER TABLE ") + check.table + " ADD COLUMN " + column.definition + ";");
    }
}

} // namespace app::schema
