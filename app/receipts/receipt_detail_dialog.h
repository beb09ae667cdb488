#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

namespace app {

// One stored receipt as it prints, with reprint and the way to the full tax invoice. Closes with
// {"action": "tax_invoice"} when the cashier asks for the invoice.
class ReceiptDetailDialog : public QWidget {
    Q_OBJECT
public:
    using PrintAction = std::function<QCoro::Task<>()>;
    ReceiptDetailDialog(Json receipt, PrintAction onPrint, QWidget *parent = nullptr);

    QCoro::Task<> print();

private:
    Json _receipt;
    PrintAction _onPrint;
    QPushButton *_printButton;
    bool _printing = false;
};

// The reprint of a receipt from the history: "ไม่พบข้อมูลร้านค้า" without a store, else the reprint job under
// the print busy overlay, then "สั่งพิมพ์สำเร็จ" or the printer-failure dialog with the job to retry.
QCoro::Task<> reprintFromHistory(QPointer<QWidget> context, Json receipt);

} // namespace app
