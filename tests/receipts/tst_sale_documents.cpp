// The two papers of one sale, the thermal receipt and the A4 tax invoice, built from the records the till
// makes when it charges: both show the amount charged, the same VAT and the same lines.
#include "app/core/preferences_store.h"
#include "app/pos/payment_records.h"
#include "app/pos/pos_pricing.h"
#include "app/printing/printer_service.h"
#include "app/receipts/tax_invoice_document.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using app::PrinterService;
using app::TaxInvoiceDocument;

namespace {

Json latteWithPearls(const char *toppingQuantity)
{
    return Json{{"id", "latte"}, {"name", "ลาเต้"}, {"price", 45.35}, {"qty", 2},
                {"toppings_snapshot", Json::array({Json{{"name", "ไข่มุก"}, {"price", 10}, {"qty", toppingQuantity}}})}};
}

bool near(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

} // namespace

class TestSaleDocuments : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        TaxInvoiceDocument::clock = [] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0)); };
    }

    void bothPapersShowWhatWasCharged_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QStringList>("dropped"); // keys a back-end record of the sale lacks
        QTest::addColumn<bool>("tableSale");
        QTest::addColumn<bool>("vatShown");
        const QStringList none;
        const QStringList allVat{"vat_rate", "vat_mode", "vat_amount", "subtotal_before_vat", "total_with_vat"};
        QTest::newRow("VAT included, cash rounded") << 7.0 << "included" << "cash" << "" << none << false << true;
        QTest::newRow("VAT excluded") << 7.0 << "excluded" << "promptpay" << "" << none << false << true;
        QTest::newRow("VAT excluded, cash rounded") << 7.0 << "excluded" << "cash" << "" << none << false << true;
        QTest::newRow("no VAT") << 0.0 << "included" << "promptpay" << "" << none << false << false;
        QTest::newRow("no rate named, vat_amount kept")
            << 7.0 << "included" << "promptpay" << "" << QStringList{"vat_rate"} << false << true;
        QTest::newRow("no rate named, excluded, vat_amount kept")
            << 7.0 << "excluded" << "promptpay" << "" << QStringList{"vat_rate"} << false << true;
        // A record that lost every VAT figure: only a store with a tax id says it had VAT.
        QTest::newRow("no VAT figures at all") << 7.0 << "included" << "promptpay" << "" << allVat << false << false;
        QTest::newRow("no VAT figures, store with a tax id")
            << 7.0 << "included" << "promptpay" << "0105555000001" << allVat << false << true;
        QTest::newRow("table order, toppings 2.0") << 7.0 << "included" << "promptpay" << "" << none << true << true;
        QTest::newRow("table order, toppings 2.0, no VAT") << 0.0 << "included" << "cash" << "" << none << true << false;
    }

    void bothPapersShowWhatWasCharged()
    {
        QFETCH(double, rate);
        QFETCH(QString, mode);
        QFETCH(QString, method);
        QFETCH(QString, taxId);
        QFETCH(QStringList, dropped);
        QFETCH(bool, tableSale);
        QFETCH(bool, vatShown);

        app::pos::SaleInput sale;
        sale.brandId = QStringLiteral("store-a");
        sale.orderId = QStringLiteral("order-1");
        sale.paymentId = QStringLiteral("pay-1");
        sale.saleTime = QStringLiteral("2026-12-15T05:00:00Z");
        sale.paymentMethod = method;
        sale.cashierName = QStringLiteral("แคชเชียร์");
        sale.taxId = taxId;
        double raw = 0;
        if (tableSale) {
            // A table order as the back end sends it: the topping's count is the text "2.0".
            Json item{{"id", "item-1"}, {"product_name", "ชาไทย"}, {"quantity", 1}, {"price", 40},
                      {"toppings_snapshot", Json::array({Json{{"name", "ไข่มุก"}, {"price", 10}, {"qty", "2.0"}}})}};
            sale.tableGroup = Json{{"id", "t-1"}, {"table_label", "3"}, {"order_items", Json::array({item})}};
            raw = app::pos::orderTotal(sale.tableGroup);
            QCOMPARE(raw, 60.0); // the till charges both pearls
        } else {
            sale.cartItems = Json::array({latteWithPearls("1")});
            for (const Json &line : sale.cartItems)
                raw += app::pos::lineAmount(line);
        }
        sale.totals = app::pos::cartTotals(raw, rate, mode, method);
        sale.receivedAmount = sale.totals.payableAmount;
        const double charged = sale.totals.payableAmount;
        Json receipt = app::pos::receiptData(sale, app::pos::itemsToSave(sale));
        for (const QString &key : dropped)
            receipt.erase(key.toStdString());

        // The thermal receipt.
        const PrinterService::BrandTaxInfo brand = PrinterService::_loadBrandTaxInfo(QString(), receipt);
        const QList<PrinterService::ReceiptItem> items = PrinterService::_items(receipt);
        const PrinterService::ReceiptTotals thermal = PrinterService::_totals(receipt, items, brand.vat());
        const QString paper = PrinterService::describeLines(
            PrinterService::_buildOrderLines(receipt, QString(), 1, std::nullopt, 0, false, false, false));
        QVERIFY2(near(thermal.total, charged), qPrintable(paper));
        QCOMPARE(thermal.vatMode != QLatin1String("none"), vatShown);
        QCOMPARE(paper.contains(QStringLiteral("VAT 7% (")), vatShown);
        QVERIFY2(!paper.contains(QStringLiteral("ปรับยอด")), qPrintable(paper));
        if (tableSale)
            QVERIFY2(paper.contains(QStringLiteral("+ ไข่มุก x2 (+฿20.00)")), qPrintable(paper));

        // The A4 invoice of the same sale.
        const TaxInvoiceDocument invoice(receipt, Json::object(), app::BuyerTaxInfo());
        const app::InvoiceVat vat = invoice.vat();
        QVERIFY(near(invoice.total(), charged));
        QCOMPARE(vat.shown, vatShown);
        QCOMPARE(vat.excluded, thermal.vatMode == QLatin1String("excluded"));
        QVERIFY2(near(vat.amount, thermal.vatAmount), qPrintable(QStringLiteral("%1 / %2").arg(vat.amount).arg(thermal.vatAmount)));
        QVERIFY(near(vat.beforeVat, thermal.beforeVat));
        if (vatShown) {
            QCOMPARE(vat.rate, thermal.vatRate);
            QCOMPARE(vat.label, QStringLiteral("ภาษีมูลค่าเพิ่ม 7% (VAT 7%):"));
            if (!dropped.contains(QStringLiteral("vat_amount")))
                QVERIFY(near(vat.amount, sale.totals.vatAmount));
        } else {
            QVERIFY(near(vat.amount, 0));
        }
        double rows = 0;
        for (const Json &row : invoice.items())
            rows += TaxInvoiceDocument::rowAmount(row);
        double lines = 0;
        for (const PrinterService::ReceiptItem &item : items)
            lines += item.lineTotal;
        QVERIFY2(near(rows, lines), qPrintable(QStringLiteral("%1 / %2").arg(rows).arg(lines)));
        QVERIFY(near(rows, raw));
        // Each paper's rows come to the charge with the same rounding row (cash is rounded up).
        const double rounding = charged - sale.totals.totalWithVat;
        QVERIFY(near(invoice.rounding(), rounding));
        QCOMPARE(paper.contains(QStringLiteral("ปัดเศษ (Rounding)")), std::fabs(rounding) >= 0.005);
    }
};

PLATTERA_TEST_MAIN(TestSaleDocuments)
#include "tst_sale_documents.moc"
