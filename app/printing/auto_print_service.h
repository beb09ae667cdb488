#pragma once

#include "app/core/auto_print_queue.h"
#include "app/core/scheduler.h"
#include "app/printing/print_result.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// The kitchen tickets of customers' orders, printed without a tap: a queue per store in the preferences
// ("auto_print_queue_" + brand, newest first, 80 at most), the printed order ids beside it
// ("auto_printed_orders_" + brand, 160), a run every 20 s and at every lifecycle change. Only the store
// signed in on this terminal is printed; queues of other stores stay as they are. UI thread only.
class AutoPrintService : public QObject, public AutoPrintQueue {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 20000;
    static constexpr int kPrintTimeoutMs = 18000;
    static constexpr int kMaxQueue = 80;
    static constexpr int kMaxPrinted = 160;

    struct PrintQueueEntry {
        QString id;
        QString brandId;
        Json receiptData;
        QString createdAt;
        int attempts = 0;

        QString toJson() const;
        // None when the text is not an object or receiptData is not one.
        static std::optional<PrintQueueEntry> fromJson(const QString &text);
    };

    static AutoPrintService &instance();

    // How a ticket reaches paper; PrinterService::printReceipt unless a test or tool sets another.
    using PrintFunction = std::function<QCoro::Task<bool>(Json ticket, QString brandId)>;
    void setPrintFunction(PrintFunction print);

    // Starts the timer (again) and runs the queue now; an empty id keeps the store known before.
    void start(const QString &brandId);
    // Stops the timer and forgets the store; tests and sign-out.
    void stop();

    QCoro::Task<> handleRemoteMessage(Json message);
    QCoro::Task<> handleMessageData(Json data);
    QCoro::Task<> enqueueReceipt(QString brandId, Json ticket) override;
    bool isOrderHandled(const QString &brandId, const QString &orderId) override;
    QCoro::Task<> processPendingQueue();

    // The store whose tickets this terminal prints: the one started last, else the signed-in one on record.
    QCoro::Task<QString> _signedInBrandId();
    QCoro::Task<QString> _resolveBrandId(const Json &data);
    static std::optional<Json> _receiptDataFromMessage(const Json &data, const QString &brandId);
    static std::optional<Json> _orderData(const Json &data);
    // The order id of a ticket; a ticket without one gets an id made from its order data, so the same
    // message twice is recognised.
    static QString _orderId(const Json &ticket);
    static QString _stableMessageId(const Json &orderData);
    static QString _text(const Json &value);

    static QList<PrintQueueEntry> _loadQueue(const QString &brandId);
    // False when the queue is known not to be on disk; that is said (log, and a Thai notice once per
    // failing spell), never passed over.
    static bool _saveQueue(const QString &brandId, const QList<PrintQueueEntry> &entries);
    static bool _upsertQueueEntry(const PrintQueueEntry &entry);
    // Says that the kitchen queue could not be stored (false) or, after a failure, that it is again (true).
    static void _reportQueueStored(bool stored);
    static constexpr const char *kQueueNotStoredMessage =
        "บันทึกคิวพิมพ์ใบครัวลงเครื่องไม่สำเร็จ ใบครัวที่ยังไม่พิมพ์อาจหายเมื่อปิดแอป กรุณาตรวจสอบพื้นที่เก็บข้อมูลของเครื่อง";
    static bool _isPrinted(const QString &brandId, const QString &orderId);
    static void _markPrinted(const QString &brandId, const QString &orderId);

    bool isProcessing() const { return _processing; }
    // Order ids whose print outlived the time limit and has not ended yet.
    QStringList runningPrints() const { return _running.keys(); }

private:
    AutoPrintService();
    void onApplicationStateChanged(Qt::ApplicationState state);
    QCoro::Task<> _processStore(QString brandId);
    // Prints one entry; true when it printed within the limit. A print that outlives it goes on and is
    // remembered until it ends.
    QCoro::Task<bool> _printEntry(PrintQueueEntry entry);
    QCoro::Task<> _queueAndRun(QString brandId, Json ticket);

    PrintFunction _print;
    std::unique_ptr<ScheduledCall> _timer;
    std::optional<QString> _lastBrandId;
    bool _processing = false;
    bool _observing = false;
    QHash<QString, PrintResult> _running; // brand + "\n" + order id
};

} // namespace app
