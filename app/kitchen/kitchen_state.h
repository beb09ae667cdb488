#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace app {

// The kitchen's open orders and the changes the cook makes, without widgets. Nothing is changed
// locally: every change is sent and then the lists are loaded again, also when the change failed, so
// the cook always sees the back end's state. A load started while another runs supersedes it.
class KitchenState : public QObject {
    Q_OBJECT
public:
    explicit KitchenState(QObject *parent = nullptr);

    QString selectedTab = QStringLiteral("pending");
    QList<Json> pendingOrders;
    QList<Json> preparingOrders;
    bool loading = true;
    // Lists have arrived once: a reload keeps them on screen rather than the loading page.
    bool loaded = false;
    // The last load failed, without (true) or with an answer from the back end; the lists are the last
    // ones that arrived.
    bool unreachable = false;
    bool loadFailed = false;

    const QList<Json> &shownOrders() const { return selectedTab == QLatin1String("preparing") ? preparingOrders : pendingOrders; }
    void selectTab(const QString &tab);

    QCoro::Task<> fetchKitchenOrders();
    // "preparing" or "done".
    QCoro::Task<> updateOrderStatus(QString orderId, QString status);
    QCoro::Task<> toggleItemStatus(QString itemId, QString currentStatus);
    // Sends the cancel; the screen asks first.
    QCoro::Task<> cancelOrder(QString orderId);

    static inline const QString kUnreachable =
        QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ แสดงออเดอร์ล่าสุดที่โหลดไว้ อาจยังไม่ใช่รายการปัจจุบัน");
    static inline const QString kNoListUnreachable =
        QStringLiteral("โหลดออเดอร์ไม่ได้ เพราะเชื่อมต่อเซิร์ฟเวอร์ไม่ได้");
    static inline const QString kLoadFailed =
        QStringLiteral("โหลดออเดอร์ไม่สำเร็จ แสดงออเดอร์ล่าสุดที่โหลดไว้ อาจยังไม่ใช่รายการปัจจุบัน");
    static inline const QString kNoListLoadFailed = QStringLiteral("โหลดออเดอร์ไม่สำเร็จ กรุณาลองใหม่");
    static inline const QString kStatusFailed = QStringLiteral("อัปเดตสถานะออเดอร์ไม่สำเร็จ กรุณาลองใหม่");
    static inline const QString kItemFailed = QStringLiteral("เปลี่ยนสถานะรายการไม่สำเร็จ กรุณาลองใหม่");
    static inline const QString kCancelFailed = QStringLiteral("ยกเลิกออเดอร์ไม่สำเร็จ กรุณาลองใหม่");

signals:
    void changed();
    // A change was not taken; the lists are being reloaded.
    void actionFailed(const QString &message);

private:
    QCoro::Task<> send(QString path, Json body, QString logPrefix, QString failureMessage);

    quint64 _generation = 0;
};

} // namespace app
