#pragma once

#include "app/data/database.h"
#include "app/data/database_recovery.h"
#include "app/data/database_schema.h"
// After a Qt header: moc cannot read the standard library's headers before one.
#include "app/core/wait_list.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <set>

namespace app {

// The one owner of the terminal's local database "plattera_offline.db": opening and upgrading it, the
// column checks, the printer settings and the deletion on a store switch. UI thread only; the statements
// themselves run on the database worker.
class DatabaseHelper {
public:
    static constexpr int kDatabaseVersion = 16;
    static constexpr const char *kDatabaseFileName = "plattera_offline.db";

    static DatabaseHelper &instance();

    // The open database; the first call opens (and creates or upgrades) the file and keeps the handle.
    // Opens run one at a time: a call made while another opens waits for it and takes its handle. A
    // failed open keeps nothing, so the next call tries again. A close or a deletion asked before the call
    // comes first.
    QCoro::Task<std::shared_ptr<Database>> database();

    QCoro::Task<> ensureOrderTokenColumns();
    QCoro::Task<> ensurePaiOrderVatColumns();
    QCoro::Task<> ensureProductOptionsColumn();
    QCoro::Task<> ensureOrderItemToppingsColumn();
    QCoro::Task<> ensureStockAdjustmentDraftsTable();
    // The full tax invoice numbers issued on this terminal, one per sale (tax_invoice_numbers_table.cpp).
    QCoro::Task<> ensureTaxInvoiceNumbersTable();

    // Printer settings, one PrinterSettingsRow per store (printer_settings_store.cpp).
    QCoro::Task<> ensurePrinterSettingsTable();
    // The store's row as a map of column to value, or a null Json when it has none.
    QCoro::Task<Json> getPrinterSettings(QString brandId);
    QCoro::Task<> savePrinterSettings(QString brandId, int copies, QString ip, QString mac,
                                      std::optional<QString> windowsPrinter = std::nullopt,
                                      std::optional<QString> paperSize = std::nullopt,
                                      std::optional<int> feedLines = std::nullopt,
                                      std::optional<int> fontScale = std::nullopt);
    // Up to four products for the sample receipt; never fails (an error gives an empty list).
    QCoro::Task<SqlRows> getSampleProductsForReceipt(QString brandId);

    // Closes the database and starts the next access on a new, empty file. When sales still wait in
    // sync_queue the old file is moved aside to a dated archive beside it instead of being destroyed.
    QCoro::Task<> deleteLocalDatabase();

    // The folder of the database file: the application's data folder unless set ("" goes back to it).
    // Tests and tools point it at a folder of their own.
    static void setDatabaseDirectory(const QString &directory);
    static QString databaseDirectory();
    static QString databasePath();
    // Closes the kept handle and leaves the file as it is; the next access opens it again. An open under
    // way ends first and its handle is closed with it.
    QCoro::Task<> closeDatabase();

    // The preference naming the database file that this terminal has opened with its tables: an empty
    // file there is then a file that lost what it held, not a new one.
    static constexpr const char *kOpenedFileKey = "local_database_opened_file";

    // Create and upgrade callbacks of the open; run on the database worker inside the open's transaction.
    static void _createDB(SqlExecutor &db, int version);
    static void _upgradeDB(SqlExecutor &db, int oldVersion, int newVersion);

private:
    DatabaseHelper() = default;
    QCoro::Task<std::shared_ptr<Database>> _initDB();
    QCoro::Task<> _closeInTurn();

    // Opens, closes and the deletion take turns: one begun while another runs waits for it.
    QCoro::Task<> _takeTurn();
    struct Turn {
        DatabaseHelper *helper;
        ~Turn();
    };
    QCoro::Task<> ensureColumns(const schema::ColumnCheck &check);

    static std::shared_ptr<Database> _database;
    static QString _directory;
    // The column checks already run on the open connection.
    static std::set<const schema::ColumnCheck *> _checkedColumns;

    // The open, close or deletion under way, and the calls waiting for their turn.
    bool _turnTaken = false;
    WaitList _turnWaiters;
};

} // namespace app
