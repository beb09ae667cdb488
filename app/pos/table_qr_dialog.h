#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QStringList>
#include <QWidget>

namespace app::pos {

// What the table's ordering QR stands for.
struct TableQrRequest {
    QString tableLabel;
    QString passcode;   // the table's own passcode; no built-in fallback
    QString brandId;
    QString tableId;
    QStringList orderTokens;
    QString storeName;
    QString qrMode = QStringLiteral("rotating");
};

// Shows a table's ordering link as a QR code until the table administration brings the full dialog
// (printing, token rotation). A table without any token or passcode gets no QR, and the dialog says why.
class TableQrDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;

    explicit TableQrDialog(const TableQrRequest &request, QWidget *parent = nullptr);

    static QCoro::Task<> show(QWidget *context, TableQrRequest request);

    // The customer-facing web shop (PLATTERA_WEB_SHOP_URL, else the production shop).
    static QString webShopBase();
    // The link the QR carries; "" when the rotating mode has no token to put in it.
    static QString orderUrl(const TableQrRequest &request);
    // The QR of `text` as a black-on-white picture, `module` pixels per module, with a quiet zone.
    static QImage qrImage(const QString &text, int module);

    QString url() const { return _url; }

private:
    QString _url;
};

} // namespace app::pos
