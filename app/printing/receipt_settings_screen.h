#pragma once

#include "app/printing/receipt_settings_rules.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

class ReceiptPreviewPaper;

// Receipt printing on this terminal: the Windows printer or the network printer's address, the paper, the
// feed at the end and the preview's font size, with a sample receipt as it prints and a test print.
class ReceiptSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptSettingsScreen(const QString &brandId, QWidget *parent = nullptr);
    ~ReceiptSettingsScreen() override;

    QString brandId() const { return _brandId; }

    static inline const QString kNotRead = QStringLiteral(
        "อ่านการตั้งค่าเครื่องพิมพ์ที่บันทึกไว้ไม่สำเร็จ จึงยังบันทึกไม่ได้ กรุณากด \"ลองอีกครั้ง\"");

    // The screen's state as plain fields, so that tests and the screenshot tool can read and set it.
    QString _ipText() const;
    QStringList _windowsPrinters;
    std::optional<QString> _selectedWindowsPrinter;
    bool _isSearchingPrinters = false;
    bool _isInitialized = false;
    // The saved settings have been read: a save writes them all, so until then it writes nothing.
    bool _savedRead = false;
    int _selectedMode = 0; // 0 USB / Windows, 1 Wi-Fi / LAN
    int _copies = 1;
    QString _paperSize = QStringLiteral("58mm");
    int _feedLines = 2;
    int _fontScale = 100;
    std::optional<Json> _sampleReceipt;
    QByteArray _previewPng; // empty: none
    bool _isGeneratingPreview = false;
    bool _saving = false;
    // What a save writes.
    ReceiptSettingsRules::Values values() const;

    QCoro::Task<> _requestPermissionsAndInit();
    QCoro::Task<> _loadSavedSettings();
    QCoro::Task<> _getWindowsPrinters();
    QCoro::Task<> _matchSavedWindowsPrinter();
    // Throws SaveError when a step fails.
    QCoro::Task<> _persistPrinterSettings();
    QCoro::Task<> _saveSettings();
    QCoro::Task<> _loadSampleReceiptData();
    QCoro::Task<> _renderPreviewOnly();
    QCoro::Task<QByteArray> _generateReceiptImageBytes();
    QCoro::Task<> _handleTestPrint();
    QCoro::Task<> _printTestWifi();
    QCoro::Task<> _printTestWindowsUsb();

    void setMode(int mode);
    void setPaperSize(const QString &paperSize);
    void setFeedLines(int lines);
    void setFontScale(int scale);
    void setIpText(const QString &text);

signals:
    // Once for each save the button wrote.
    void saved();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Tone { success, warning, error };
    void _showSnackBar(const QString &message, Tone tone);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void refresh();
    // Saves in the background: a failure is told by toast, earlier keys stay written.
    QCoro::Task<> saveQuietly();
    // Runs a test job under the busy overlay and tells its outcome.
    QCoro::Task<> runTestPrint(std::function<QCoro::Task<bool>()> job, QString success, QString failure);

    QWidget *buildStatusOverview();
    QWidget *buildWifiCard();
    QWidget *buildWindowsUsbCard();
    QWidget *buildPreviewCard();
    QWidget *buildPaperSizeCard();

    QString _brandId;
    QLineEdit *_ipController = nullptr;
    QLabel *_ipError = nullptr;
    QStackedWidget *_modeCards = nullptr;
    QPushButton *_usbStatus = nullptr;
    QPushButton *_wifiStatus = nullptr;
    QComboBox *_printerList = nullptr;
    QLabel *_printerListLabel = nullptr;
    QPushButton *_searchButton = nullptr;
    QLabel *_previewSubtitle = nullptr;
    QPushButton *_newSampleButton = nullptr;
    QLabel *_fontBadge = nullptr;
    QLabel *_feedBadge = nullptr;
    QList<QPushButton *> _fontChips;
    QList<QPushButton *> _feedChips;
    QPushButton *_feedCurrentChip = nullptr;
    ReceiptPreviewPaper *_paper = nullptr;
    QLabel *_previewCaption = nullptr;
    QPushButton *_testPrintButton = nullptr;
    QList<QPushButton *> _paperTiles;
    bool _refreshingPrinters = false;
    QWidget *_readFailure = nullptr;
};

} // namespace app
