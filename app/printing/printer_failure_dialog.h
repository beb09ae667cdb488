#pragma once

#include "app/printing/print_loading_overlay.h"
#include "app/printing/printer_failure_choice.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// The way out of a failed print: point the store at a USB printer known to the system or at a network
// printer, save that choice and print the same job again under the busy overlay. A job still running in
// the background is watched, and the dialog closes itself when it ends well. One dialog at a time.
class PrinterFailureDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;

    // Completes when the dialog has closed; returns at once when one is open or `context` is gone.
    // `retryJob` is the job that failed; `pendingPrintResult` its result when it is still running.
    static QCoro::Task<> show(QString brandId, QWidget *context, PrintJob retryJob, QString title,
                              std::optional<PrintResult> pendingPrintResult = std::nullopt);
    static bool isOpen();

    // Opens the receipt settings screen for a store; until that screen sets it, the store settings route.
    static inline std::function<void(QWidget *context, const QString &brandId)> openReceiptSettings;

    PrinterFailureDialog(QString brandId, QWidget *context, PrintJob retryJob, QString title,
                         std::optional<PrintResult> pending, PrinterFailureChoice::Loaded loaded,
                         QWidget *parent = nullptr);

    // For tests and screenshots.
    QString mode() const { return _mode; }
    void setMode(const QString &mode);
    QString statusMessage() const { return _status; }
    bool isSaving() const { return _saving; }
    bool isWaiting() const { return _waiting; }
    QLineEdit *addressField() const { return _address; }
    QComboBox *printerBox() const { return _printers; }
    QPushButton *retryButton() const { return _retry; }
    QCoro::Task<> retry();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void refresh();
    void watchPendingPrint();
    void finishWith(bool printed);
    void openSettings();
    QWidget *_buildHeader();
    QPushButton *_modeButton(const QString &mode, char16_t icon, const QString &label);

    QString _brandId;
    QPointer<QWidget> _context;
    PrintJob _retryJob;
    QString _title;
    PrinterFailureChoice::Loaded _loaded;
    QString _mode = QStringLiteral("usb");
    bool _saving = false;
    bool _waiting = false;
    bool _retrying = false; // from the first step of a retry to its end: one retry prints once
    bool _watched = false;
    std::optional<PrintResult> _pending;
    QString _status;

    QLabel *_statusLabel = nullptr;
    QWidget *_statusBox = nullptr;
    QPushButton *_usbButton = nullptr;
    QPushButton *_wifiButton = nullptr;
    QWidget *_usbField = nullptr;
    QWidget *_wifiField = nullptr;
    QComboBox *_printers = nullptr;
    QLineEdit *_address = nullptr;
    QLabel *_addressError = nullptr;
    QPushButton *_retry = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_settingsLink = nullptr;
};

} // namespace app
