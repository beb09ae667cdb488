#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace engine {
class EventSubscription;
}

class QPushButton;
class QStackedWidget;

class QLabel;

namespace app {

class KitchenState;
class KitchenGrid;

// The kitchen's screen: the store's orders waiting to be accepted and those being prepared, one card
// each, with accept, done, item toggles, cancel and the kitchen ticket print.
class KitchenScreen : public QWidget {
    Q_OBJECT
public:
    explicit KitchenScreen(QString brandId, QWidget *parent = nullptr);
    ~KitchenScreen() override;

    KitchenState *state() const { return _state; }
    QString brandId() const { return _brandId; }

    // Asks first; sends the cancel only on "ยืนยันยกเลิก".
    QCoro::Task<> cancelOrder(QString orderId);
    QCoro::Task<> printKitchenOrder(Json order);

private:
    // New orders show without the refresh button: push messages of a new order or an update (none arrive
    // where the platform has no messaging), and the realtime channel's new orders of the store.
    void _setupFCMListener();
    void _listenToRealtimeOrders();
    void rebuild();
    QWidget *buildOrderCard(const Json &order);

    QString _brandId;
    KitchenState *_state;
    QList<QPushButton *> _tabs;
    QStackedWidget *_body;
    KitchenGrid *_grid;
    QLabel *_notice = nullptr;    // the lists may be out of date
    QLabel *_emptyText = nullptr;
    std::unique_ptr<engine::EventSubscription> _pushMessages;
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
