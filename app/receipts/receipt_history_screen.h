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
// the listed completed receipts, and each receipt's detail with reprint and the full tax invoice.
class ReceiptHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptHistoryScreen(QWidget *parent = nullptr);

    ReceiptHistoryModel *model() const { return _model; }
    // The detail of one loaded record, as a tap on its row opens it.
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

} // namespace app
