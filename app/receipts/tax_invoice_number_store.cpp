/*
 * Gives each sale of a store a lasting invoice number, kept in a local table that is looked up by
 * store and sale key. A request takes a candidate number and a sale key from the receipt, makes
 * sure the table exists, then runs the lookup, the search for a free number and the insert as one
 * transaction. When the database steps throw, the candidate goes back to the caller without being
 * recorded.
 */
#include "app/receipts/tax_invoice_number_store.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "app/receipts/tax_invoice_document.h"

#include <QDateTime>
#include <QDebug>
#include <QUuid>

namespace app {

QString TaxInvoiceNumberStore::saleKey(const Json &receipt)
{
    // The first field with text wins, so a receipt with both order_id and id is keyed by order_id.
    // The prefix keeps order keys apart from time keys.
    for (const char *key : {"order_id", "orderId", "id"})
        if (const QString id = jsonText(jsonMember(receipt, key)).trimmed(); !id.isEmpty())
            return QStringLiteral("order:") + id;
    const QString at = jsonText(jsonFirstPresent(receipt, {"created_at", "date"})).trimmed();
    if (!at.isEmpty())
        return QStringLiteral("time:") + at + QLatin1Char('|') + jsonText(jsonFirstPresent(receipt, {"total_amount", "total"}));
    return QString();
}

QCoro::Task<QString> TaxInvoiceNumberStore::numberFor(QString brandId, Json receipt)
{
    const QString candidate = TaxInvoiceDocument::derivedInvoiceNo(receipt);
    QString key = saleKey(receipt);
    // A sale that cannot be told apart still reserves its number, so no later sale gets it.
    if (key.isEmpty())
        key = QStringLiteral("once:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        DatabaseHelper &helper = DatabaseHelper::instance();
        co_await helper.ensureTaxInvoiceNumbersTable();
        std::shared_ptr<Database> db = co_await helper.database();
        // The closure holds its own std::string copies, so it can be moved into the transaction.
        auto issue = [brand = brandId.toStdString(), key = key.toStdString(), candidate = candidate.toStdString(),
                      now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()](
                         SqlExecutor &executor) -> std::string {
            const SqlRows stored =
                executor.query("tax_invoice_numbers", "brand_id = ? AND sale_key = ?", {Json(brand), Json(key)}, {}, 1);
            if (!stored.empty() && stored.front().contains("invoice_no") && stored.front()["invoice_no"].is_string())
                return stored.front()["invoice_no"].get<std::string>();
            std::string number = candidate;
            // The suffix goes on the candidate, not on the last try: with INV-1 and INV-1-2 taken,
            // the loop ends at INV-1-3.
            for (int suffix = 2;; ++suffix) {
                if (executor.query("tax_invoice_numbers", "brand_id = ? AND invoice_no = ?", {Json(brand), Json(number)},
                                   {}, 1)
                        .empty())
                    break;
                number = candidate + "-" + std::to_string(suffix);
            }
            executor.insert("tax_invoice_numbers",
                            Json{{"brand_id", brand}, {"sale_key", key}, {"invoice_no", number}, {"issued_at", now}});
            return number;
        };
        const std::string number = co_await db->transaction(std::move(issue));
        co_return QString::fromStdString(number);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TaxInvoice] invoice number not stored:" << error.what();
        co_return candidate;
    }
}

} // namespace app
