#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace app {

// The print call of a reprint from the history, shaped as the printer service's receipt print: the
// receipt map, its store and the reprint mark. Tests put in a recording printer; an empty job goes back
// to PrinterService::printReceipt.
using ReceiptReprintJob = std::function<QCoro::Task<bool>(Json receipt, QString brandId, bool isReprint)>;

class ReceiptReprint {
public:
    static void setJob(ReceiptReprintJob job);
    // Prints the receipt as a reprint; false when the job fails or throws (logged).
    static QCoro::Task<bool> run(Json receipt, QString brandId);
};

} // namespace app
