#pragma once

#include "app/receipts/buyer_tax_info.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace app {

// The buyer of a full tax invoice: Thai name (required), English name, tax id (digits, at most 13), head
// office or branch, address, phone and e-mail, with chips of the store's last buyers on this terminal.
class TaxInvoiceBuyerDialog : public QWidget {
    Q_OBJECT
public:
    TaxInvoiceBuyerDialog(QString brandId, std::optional<BuyerTaxInfo> initialInfo, QWidget *parent = nullptr);

    static inline const QString kNameRequired = QStringLiteral("กรุณากรอกชื่อผู้ซื้อ");

    const QList<BuyerTaxInfo> &recentBuyers() const { return _recentBuyers; }
    void applyBuyer(const BuyerTaxInfo &buyer);
    void setHeadOffice(bool headOffice);
    // Validates, remembers the buyer and closes the form with it; stays open with the name error otherwise.
    void proceed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _brandId;
    QList<BuyerTaxInfo> _recentBuyers;
    bool _isHeadOffice = true;
    QLineEdit *_name;
    QLineEdit *_nameEn;
    QLineEdit *_taxId;
    QLineEdit *_branchNumber;
    QPlainTextEdit *_address;
    QLineEdit *_phone;
    QLineEdit *_email;
    QLabel *_nameError;
    QPushButton *_headOfficeTile;
    QPushButton *_branchTile;
};

// The buyer form for one sale's receipt, then the A4 invoice for that buyer; "แก้ไขผู้ซื้อ" in the invoice
// comes back to the form with the buyer filled in. Completes when the last of them closes. The store is the
// receipt's `brand_id`.
QCoro::Task<> showTaxInvoiceBuyerForm(QWidget *context, Json receiptData,
                                      std::optional<BuyerTaxInfo> initialInfo = std::nullopt);

} // namespace app
