#pragma once

#include "engine/json.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;
class QStackedLayout;

class QLabel;

namespace app::pos {

// One row of the table list: a table's unpaid orders, what it owes and whether it is the one served.
class TableListRow : public QWidget {
    Q_OBJECT
public:
    TableListRow(const Json &group, bool selected, bool wide, const QString &amount, QWidget *parent = nullptr);

    bool isSelected() const { return _selected; }
    QString title() const { return _title; }
    QString amountText() const { return _amount; }
    int itemCount() const { return _count; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;

private:
    bool _selected;
    bool _wide;
    QString _title;
    QString _amount;
    int _count;
};

struct TableListInputs {
    Json tableOrders = Json::array();
    Json selectedTableOrder; // null: none
    std::function<void(const Json &)> onSelectTableOrder; // null: clear the selection
    std::function<QString(double)> formatCurrency;
    // The last fetch of the open orders failed: the list is the last one the till had, or none.
    bool unreachable = false;
};

// The tables view of the sales screen: one row per table with unpaid orders.
class TableList : public QWidget {
    Q_OBJECT
public:
    explicit TableList(QWidget *parent = nullptr);
    void setInputs(const TableListInputs &inputs);
    QList<TableListRow *> rows() const;

private:
    TableListInputs _inputs;
    QLabel *_notice;
    QLabel *_emptyText;
    QStackedLayout *_stack;
    QWidget *_listHost;
    QVBoxLayout *_list;
    QWidget *_empty;
    QWidget *_scroll;
    bool _wide = false;
    Json _signature;
};

} // namespace app::pos
