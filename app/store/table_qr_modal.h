#pragma once

#include "app/printing/print_loading_overlay.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app::store {

// What a print failure hands its caller: the title, the job to retry and, when the print is still
// running, its result.
using TablePrintFailure = std::function<QCoro::Task<>(QString title, PrintJob retry, std::optional<PrintResult> pending)>;

// The table whose ordering QR is shown.
struct TableQrRequest {
    QString tableLabel;
    QString accessToken; // the table's passcode
    QString brandId;
    QString tableId;
    QStringList tokens;
    QString authToken;   // for generate_tokens; "" when the caller has none
    QString storeName;
    TablePrintFailure onPrintFailure;
    QString qrMode = QStringLiteral("rotating");
};

// A table's ordering QR: one slip, or several with their own order tokens (rotating mode), printed on the
// store's printer.
class TableQrModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 380;

    explicit TableQrModal(TableQrRequest request, QWidget *parent = nullptr);

    static QCoro::Task<> show(QWidget *context, TableQrRequest request);

    // The customer-facing web shop (PLATTERA_WEB_SHOP_URL, else the production shop).
    static QString webShopBase();
    // The QR of `text` as a black-on-white picture, `module` pixels per module, with a quiet zone.
    static QImage qrImage(const QString &text, int module);

    const TableQrRequest &request() const { return _request; }
    const QStringList &activeTokens() const { return _activeTokens; }
    QString _previewToken() const;
    bool _isStaticQr() const { return _request.qrMode == QLatin1String("static"); }
    QString _orderUrl(const std::optional<QString> &token = std::nullopt) const;
    int generateCount() const { return _generateCount; }
    bool isMultiView() const { return _showMultiView; }

    QCoro::Task<> _printTokens(QStringList tokens);
    QCoro::Task<bool> _sendTokensToPrinter(QStringList tokens);
    QCoro::Task<> _generateTokens();
    void setMultiView(bool multi);

private:
    void refresh();

    TableQrRequest _request;
    QStringList _activeTokens;
    QString _mainToken;
    bool _showMultiView = false;
    bool _isGenerating = false;
    int _generateCount = 1;

    QLabel *_title;
    QLabel *_subtitle;
    QPushButton *_back;
    QStackedWidget *_views;
    QLabel *_qr;
    QPushButton *_multiButton;
    QVBoxLayout *_multiColumn = nullptr;
    QWidget *_countRow = nullptr;
    QLineEdit *_countField = nullptr;
    QPushButton *_generateButton = nullptr;
    QWidget *_tokenGrid = nullptr;
    QPushButton *_printAll = nullptr;
};

} // namespace app::store
