#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ReceiptHistoryModel;

// The store's past receipts for a range of days, page by page, with status filter, search, the total of
// the listed completed receipts, and each receipt in the completed-receipt dialog for reprint and the tax invoice.
class ReceiptHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptHistoryScreen(QWidget *parent = nullptr);

    ReceiptHistoryModel *model() const { return _model; }
    // One loaded record in the completed-receipt dialog, as a reprint; a tap on its row opens it.
    QCoro::Task<> showReceiptDetail(Json record);
    QCoro::Task<> selectCustomRange();

private:
    void rebuild();
    QWidget *buildRow(const Json &record);

    ReceiptHistoryModel *_model;
    QList<QPushButton *> _rangeButtons;
    QList<QPushButton *> _statusButtons;
    QLabel *_caption;
    QLabel *_total;
    QLineEdit *_search;
    QStackedWidget *_body;
    QLabel *_failureText;
    QWidget *_list;
    QVBoxLayout *_listLayout;
};

// The reprint of a receipt from the history: "ไม่พบข้อมูลร้านค้า" without a store, else the reprint job under
// the print busy overlay, then "สั่งพิมพ์สำเร็จ" or the printer-failure dialog with the job to retry.
QCoro::Task<> reprintFromHistory(QPointer<QWidget> context, Json receipt);

} // namespace app
