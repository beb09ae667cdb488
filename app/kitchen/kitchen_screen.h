#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace app {

class KitchenState;
class KitchenGrid;

// The kitchen's screen: the store's orders waiting to be accepted and those being prepared, one card
// each, with accept, done, item toggles, cancel and the kitchen ticket print.
class KitchenScreen : public QWidget {
    Q_OBJECT
public:
    explicit KitchenScreen(QString brandId, QWidget *parent = nullptr);

    KitchenState *state() const { return _state; }
    QString brandId() const { return _brandId; }

    // Asks first; sends the cancel only on "ยืนยันยกเลิก".
    QCoro::Task<> cancelOrder(QString orderId);
    QCoro::Task<> printKitchenOrder(Json order);

private:
    void rebuild();
    QWidget *buildOrderCard(const Json &order);

    QString _brandId;
    KitchenState *_state;
    QList<QPushButton *> _tabs;
    QStackedWidget *_body;
    KitchenGrid *_grid;
};

// The yes/no of a whole-order cancel.
class KitchenCancelDialog : public QWidget {
    Q_OBJECT
public:
    explicit KitchenCancelDialog(QWidget *parent = nullptr);

protected:
    // Enter answers with the focused button ("ปิด" at first).
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace app
