#include "app/data/database_helper.h"

#include <QDebug>

namespace app {

namespace {

void logLine(const QString &line)
{
    qDebug().noquote() << line;
}

void logError(const char *prefix, const std::exception &error)
{
    logLine(QString::fromUtf8(prefix) + QString::fromUtf8(error.what()));
}

// ALTERs without a check: on a file that already has a column the step fails, logs and the upgrade goes on;
// the columns after the failing one are not added.
void plainAlterStep(SqlExecutor &db, std::initializer_list<const char *> alters, const char *success)
{
    try {
        for (const char *alter : alters)
            db.execute(alter);
        logLine(QString::fromUtf8(success));
    } catch (const std::exception &error) {
        logError("⚠️ [SQLite Migration Error]: ", error);
    }
}

// A column check that logs its success line whenever it ran without error, even when nothing was missing.
void checkColumnsStep(SqlExecutor &db, const schema::ColumnCheck &check, const char *success, const char *errorPrefix)
{
    try {
        schema::ensureColumns(db, check);
        logLine(QString::fromUtf8(success));
    } catch (const std::exception &error) {
        logError(errorPrefix, error);
    }
}

// A printer_settings column added only when missing; the success line only when it was added.
void addPrinterColumnStep(SqlExecutor &db, const char *column, const char *definition, const char *success,
                          const char *errorPrefix)
{
    try {
        if (!schema::columnNames(db, "printer_settings").count(column)) {
            db.execute(std::string("ALTER TABLE printer_settings ADD COLUMN ") + definition);
            logLine(QString::fromUtf8(success));
        }
    } catch (const std::exception &error) {
        logError(errorPrefix, error);
    }
}

} // namespace

void DatabaseHelper::_createDB(SqlExecutor &db, int version)
{
    for (const char *create : {schema::kCreateCategories, schema::kCreateProducts, schema::kCreateDiscounts,
                               schema::kCreateDiscountProducts, schema::kCreateOrders, schema::kCreateOrderItems,
                               schema::kCreatePaiOrders, schema::kCreateSyncQueue, schema::kCreateStockDrafts,
                               schema::kCreateStockAdjustmentDrafts, schema::kCreatePrinterSettings})
        db.execute(create);
}

// Each step runs when the stored version is below its number. Steps 7 to 9 end the open when they fail;
// the others log (step 10 silently drops) their error and let the upgrade go on.
void DatabaseHelper::_upgradeDB(SqlExecutor &db, int oldVersion, int newVersion)
{
    if (oldVersion < 6)
        plainAlterStep(db, {"ALTER TABLE order_items ADD COLUMN updated_at TEXT"},
                       "✨ [SQLite Migration] อัปเกรด V5 -> V6: เติมคอลัมน์ updated_at สำเร็จ!");
    if (oldVersion < 7)
        db.execute(schema::kCreateStockAdjustmentDrafts);
    if (oldVersion < 8)
        db.execute(schema::kCreatePrinterSettings);
    if (oldVersion < 9)
        schema::ensureColumns(db, schema::kOrderTokenColumns);
    if (oldVersion < 10) {
        try {
            db.execute("ALTER TABLE products ADD COLUMN local_image_path TEXT");
        } catch (const std::exception &) {
        }
    }
    if (oldVersion < 11)
        plainAlterStep(db,
                       {"ALTER TABLE orders ADD COLUMN cancelled_at TEXT", "ALTER TABLE orders ADD COLUMN cancelled_by TEXT",
                        "ALTER TABLE orders ADD COLUMN cancel_reason TEXT"},
                       "✨ [SQLite Migration] อัปเกรด V10 -> V11: เติมคอลัมน์การยกเลิกใน orders สำเร็จ!");
    if (oldVersion < 12)
        checkColumnsStep(db, schema::kPaiOrderVatColumns,
                         "✨ [SQLite Migration] V11 -> V12: เพิ่มคอลัมน์ VAT ใน pai_orders สำเร็จ!",
                         "⚠️ [SQLite Migration VAT Error]: ");
    if (oldVersion < 13)
        checkColumnsStep(db, schema::kProductOptionsColumn,
                         "✨ [SQLite Migration] V12 -> V13: เพิ่มคอลัมน์ options ใน products สำเร็จ!",
                         "⚠️ [SQLite Migration Product Options Error]: ");
    if (oldVersion < 14)
        checkColumnsStep(db, schema::kOrderItemToppingsColumn,
                         "✨ [SQLite Migration] V13 -> V14: เพิ่มคอลัมน์ toppings_snapshot ใน order_items สำเร็จ!",
                         "⚠️ [SQLite Migration Order Item Toppings Error]: ");
    if (oldVersion < 15)
        addPrinterColumnStep(db, "paper_size", "paper_size TEXT DEFAULT '58mm'",
                             "✨ [SQLite Migration] V14 -> V15: เพิ่มคอลัมน์ paper_size ใน printer_settings สำเร็จ!",
                             "⚠️ [SQLite Migration Printer Settings paper_size Error]: ");
    if (oldVersion < 16)
        addPrinterColumnStep(db, "feed_lines", "feed_lines INTEGER DEFAULT 2",
                             "✨ [SQLite Migration] V15 -> V16: เพิ่มคอลัมน์ feed_lines ใน printer_settings สำเร็จ!",
                             "⚠️ [SQLite Migration Printer Settings feed_lines Error]: ");
    (void)newVersion;
}

} // namespace app
