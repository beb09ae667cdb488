#pragma once

#include "app/receipts/tax_invoice_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace app {

// The fonts of the invoice: Sarabun regular and bold, else the Kanit pair when either fails to load.
struct InvoiceFonts {
    QString regular;
    QString bold;
};
// Loads the files from the application's fonts folder; throws std::runtime_error when both pairs fail.
InvoiceFonts loadInvoiceFonts();

// The two forms of one layout: the on-screen page in logical pixels and the PDF page in points. Only
// margins and type sizes differ; the same painter code draws both, so the preview cannot drift from the file.
struct InvoicePageStyle {
    bool pdf = false;
    QMarginsF margins;
    InvoiceFonts fonts;
    static InvoicePageStyle screen(const InvoiceFonts &fonts);
    static InvoicePageStyle print(const InvoiceFonts &fonts);
    // The screen size or the PDF size of a measure.
    double pick(double onScreen, double inPdf) const { return pdf ? inPdf : onScreen; }
};

inline const QSizeF kScreenPageSize{595, 842};
inline const QSizeF kPdfPageSize{595.275590551181, 841.8897637795275};

// Draws one page at the painter's origin, `pageSize` units wide and high (white background included).
void paintTaxInvoicePage(QPainter &painter, const TaxInvoiceDocument &document, const A4InvoicePageData &page,
                         const QSizeF &pageSize, const InvoicePageStyle &style, const QDateTime &printedAt);

// The on-screen page as a picture, `scale` pixels per logical pixel (3 gives 1785 × 2526).
QImage renderTaxInvoicePage(const TaxInvoiceDocument &document, const A4InvoicePageData &page, double scale,
                            const QDateTime &printedAt);

// The PDF of all pages, A4 portrait; throws std::runtime_error when it cannot be written.
QByteArray writeTaxInvoicePdf(const TaxInvoiceDocument &document, const QList<A4InvoicePageData> &pages,
                              const QDateTime &printedAt);

} // namespace app
