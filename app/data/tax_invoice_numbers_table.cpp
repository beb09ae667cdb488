#include "app/data/database_helper.h"

namespace app {

// Added beside the versioned schema, like the printer settings: a file of any version gets the table on
// first use, and no upgrade step is needed.
QCoro::Task<> DatabaseHelper::ensureTaxInvoiceNumbersTable()
{
    std::shared_ptr<Database> db = co_await database();
    std::string create = "CREATE TABLE IF NOT EXISTS tax_invoice_numbers ("
                         "brand_id TEXT NOT NULL, "
                         "sale_key TEXT NOT NULL, "
                         "invoice_no TEXT NOT NULL, "
                         "issued_at TEXT, "
                         "PRIMARY KEY (brand_id, sale_key), "
                         "UNIQUE (brand_id, invoice_no))";
    co_await db->execute(std::move(create));
}

} // namespace app
