#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;

namespace app::pos {

// A PromptPay payment: the store's QR for the amount, printing the request on the receipt printer, and
// the cashier's confirmation that the money has arrived. Stores and prints nothing itself: it runs the
// actions it is given.
class PromptPayModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;
    static constexpr int kQrSide = 175;
    static inline const QString kNotSet = QStringLiteral("ยังไม่ได้ตั้งค่า");

    using Action = std::function<QCoro::Task<>()>;

    struct Options {
        std::function<QString(double)> formatAmount;
        Action onConfirm;
        Action onPrintQrOnly;
        Action onPrintWithItems;
        // A print action that failed with an error: the caller shows the printer-failure dialog for it.
        std::function<QCoro::Task<>(bool withItems)> onPrintError;
        QString promptPayId;
        double amount = 0;
        int people = 1;
    };

    explicit PromptPayModal(Options options, QWidget *parent = nullptr);

    // Completes when the dialog has closed (and, after a confirmation, when onConfirm has run).
    static QCoro::Task<> show(QWidget *context, Options options);

    // The on-screen payload: the id exactly as stored must have 10 or 13 characters; "" otherwise.
    static QString payloadFor(const QString &promptPayId, double amount);

    bool isPrinting() const { return _isPrinting; }

private:
    QCoro::Task<> runPrint(Action job, bool withItems);
    void setPrinting(bool printing);

    Options _options;
    bool _isPrinting = false;
    QList<QPushButton *> _buttons;
};

} // namespace app::pos
