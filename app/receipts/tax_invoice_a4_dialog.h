#pragma once

#include "app/receipts/tax_invoice_document.h"
#include "app/receipts/tax_invoice_page_painter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace app {

class InvoicePagePreview;

// The A4 tax invoice preview: one page at a time, page buttons, zoom, "แก้ไขผู้ซื้อ", and the export of the
// page shown as a picture or of all pages as one PDF. The invoice number is the one kept for the sale.
class TaxInvoiceA4Dialog : public QWidget {
    Q_OBJECT
public:
    TaxInvoiceA4Dialog(QString brandId, BuyerTaxInfo buyer, Json receipt, QWidget *parent = nullptr);

    const TaxInvoiceDocument &document() const { return _document; }
    int currentPage() const { return _currentPage; }
    int pageCount() const { return int(_document.pages().size()); }
    bool isExporting() const { return _isExporting; }
    // True once the seller data and the invoice number are in.
    bool isReady() const { return _sellerLoaded && _numberLoaded; }

    void showPage(int index);
    QCoro::Task<> exportAsPdf();
    QCoro::Task<> exportAsImage();

    static QString pdfFileName(const QString &invoiceNo);
    static QString imageFileName(const QString &invoiceNo, int pageIndex, int pageCount);

signals:
    void readyChanged();

private:
    QCoro::Task<> loadSeller();
    QCoro::Task<> loadNumber();
    void refresh();
    void setExporting(bool exporting);

    QString _brandId;
    TaxInvoiceDocument _document;
    int _currentPage = 0;
    bool _isExporting = false;
    bool _sellerLoaded = false;
    bool _numberLoaded = false;
    QLabel *_title;
    QLabel *_subtitle;
    QWidget *_navigator;
    QPushButton *_previous;
    QPushButton *_next;
    QLabel *_pageLabel;
    QWidget *_spinner;
    QPushButton *_imageButton;
    QPushButton *_pdfButton;
    InvoicePagePreview *_preview;
};

// Opens the invoice for this buyer and sale and completes when it closes: true when the cashier asked to
// change the buyer (the dialog has closed itself for that).
QCoro::Task<bool> showTaxInvoiceA4(QWidget *context, QString brandId, BuyerTaxInfo buyer, Json receipt);

} // namespace app
