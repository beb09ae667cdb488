#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// Full tax invoice numbers, kept per sale in the local database: a sale gets its number the first time an
// invoice is issued for it and keeps it for every later print and export, on any day. A number is never
// given to two sales of one store: when the derived number is taken, "-2", "-3" … follow it.
class TaxInvoiceNumberStore {
public:
    // What identifies the sale: its order id, else its time and total; "" when it has neither.
    static QString saleKey(const Json &receipt);
    // The sale's number; the derived number when the database cannot be used (logged).
    static QCoro::Task<QString> numberFor(QString brandId, Json receipt);
};

} // namespace app
