/*
 * Reads and saves a brand's printer settings and picks sample products for a receipt, running the
 * SQL as jobs on the shared Database. Both settings calls first make sure that the table and its
 * late columns are there. A save reads the stored row, lets PrinterSettingsRow::build merge it
 * with the arguments, and writes the result over the old one.
 */
#include "app/data/database_helper.h"

#include "app/data/printer_settings_row.h"

#include <QDateTime>

namespace app {

namespace {

// Columns that came after the table: a file from before them gets them on the store's first use.
const schema::ColumnCheck kLatePrinterColumns{"printer_settings",
                                              {{"font_scale", "font_scale INTEGER DEFAULT 100"},
                                               {"windows_printer_name", "windows_printer_name TEXT DEFAULT ''"}}};

} // namespace

QCoro::Task<> DatabaseHelper::ensurePrinterSettingsTable()
{
    std::shared_ptr<Database> db = co_await database();
    std::string create = schema::kCreatePrinterSettings;
    co_await db->execute(std::move(create));
    auto addLateColumns = [](SqlExecutor &executor) {
        // A column that cannot be added is left out; the save that needs it then fails with the reason.
        try {
            schema::ensureColumns(executor, kLatePrinterColumns);
        } catch (const std::exception &) {
        }
    };
    co_await db->run(std::move(addLateColumns));
}

QCoro::Task<Json> DatabaseHelper::getPrinterSettings(QString brandId)
{
    co_await ensurePrinterSettingsTable();
    std::shared_ptr<Database> db = co_await database();
    // The job holds its own copy of the brand text. A brand without a row gives a null Json, which
    // build takes as nothing stored.
    auto read = [brand = brandId.toStdString()](SqlExecutor &executor) {
        const SqlRows rows = executor.query("printer_settings", "brand_id = ?", {Json(brand)}, {}, 1);
        return rows.empty() ? Json() : rows.front();
    };
    co_return co_await db->run(std::move(read));
}

QCoro::Task<> DatabaseHelper::savePrinterSettings(QString brandId, int copies, QString ip, QString mac,
                                                  std::optional<QString> windowsPrinter,
                                                  std::optional<QString> paperSize, std::optional<int> feedLines,
                                                  std::optional<int> fontScale)
{
    co_await ensurePrinterSettingsTable();
    const Json stored = co_await getPrinterSettings(brandId);
    Json row = PrinterSettingsRow::build(brandId, copies, ip, mac, windowsPrinter, paperSize, feedLines, fontScale,
                                         stored, QDateTime::currentDateTimeUtc());
    std::shared_ptr<Database> db = co_await database();
    auto write = [row = std::move(row)](SqlExecutor &executor) {
        // Replace drops a clashing row whole, so a column absent from the new row would fall to
        // its default; the stored values therefore have to be merged in first.
        executor.insert("printer_settings", row, ConflictAlgorithm::Replace);
    };
    co_await db->run(std::move(write));
}

QCoro::Task<SqlRows> DatabaseHelper::getSampleProductsForReceipt(QString brandId)
{
    // Trimming only decides whether the brand is used; the query compares the text as given.
    auto pick = [brand = brandId.toStdString(), hasBrand = !brandId.trimmed().isEmpty()](SqlExecutor &executor) {
        const SqlArgs brandArgs{Json(brand)};
        if (hasBrand) {
            // Each step widens the search: the brand's available products, all of the brand's,
            // available ones of any brand, then any product. The first step that finds a row ends
            // it, so one match returns one product, not four.
            if (SqlRows rows = executor.query("products", "brand_id = ? AND is_available = 1", brandArgs, "RANDOM()", 4);
                !rows.empty())
                return rows;
            if (SqlRows rows = executor.query("products", "brand_id = ?", brandArgs, "RANDOM()", 4); !rows.empty())
                return rows;
        }
        if (SqlRows rows = executor.query("products", "is_available = 1", {}, "RANDOM()", 4); !rows.empty())
            return rows;
        return executor.query("products", {}, {}, "RANDOM()", 4);
    };
    try {
        std::shared_ptr<Database> db = co_await database();
        co_return co_await db->run(std::move(pick));
    } catch (const std::exception &) {
        // To the caller, a database failure looks the same as having no products.
        co_return SqlRows();
    }
}

} // namespace app
