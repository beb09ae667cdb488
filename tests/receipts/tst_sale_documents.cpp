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
#include <tuple>

using app::PrinterService;
using app::TaxInvoiceDocument;

namespace {

// Two lattes at 45.35 with one topping each (฿10 pearls, or one that takes something off), less `discount` a
// cup: (45.35 − discount + topping) × 2.
Json latteWithPearls(const char *toppingQuantity, double discount = 0, double topping = 10)
{
    const char *toppingName = topping < 0 ? "ไม่ใส่วิปครีม" : "ไข่มุก";
    Json line{{"id", "latte"}, {"name", "ลาเต้"}, {"price", 45.35 - discount}, {"qty", 2},
              {"toppings_snapshot", Json::array({Json{{"name", toppingName}, {"price", topping}, {"qty", toppingQuantity}}})}};
    if (discount > 0) {
        line["original_price"] = 45.35;
        line["discount"] = discount;
    }
    return line;
}

bool near(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// A figure worked out by hand to the satang: the paper's own may carry more decimals.
bool nearSatang(double paper, double byHand)
{
    return std::fabs(paper - byHand) < 0.006;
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
        QTest::addColumn<double>("discount"); // off each cup of the cart
        QTest::addColumn<double>("topping");  // on each cup of the cart
        // Worked out by hand. The cart: (45.35 − discount + topping) × 2 = 110.70, 101.00 with 4.85 off a cup,
        // 80.70 with a topping of −5; the table: 40 + 2 × 10 = 60. Included: VAT = total × 7 ÷ 107;
        // excluded: VAT = total × 7 ÷ 100 on top. Cash is rounded up to the next quarter baht.
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("beforeVat");
        QTest::addColumn<double>("toPay");
        const QStringList none;
        const QStringList allVat{"vat_rate", "vat_mode", "vat_amount", "subtotal_before_vat", "total_with_vat"};
        QTest::newRow("VAT included, cash rounded")
            << 7.0 << "included" << "cash" << "" << none << false << true << 0.0 << 10.0 << 7.24 << 103.46 << 110.75;
        QTest::newRow("VAT excluded")
            << 7.0 << "excluded" << "promptpay" << "" << none << false << true << 0.0 << 10.0 << 7.75 << 110.70 << 118.45;
        QTest::newRow("VAT excluded, cash rounded")
            << 7.0 << "excluded" << "cash" << "" << none << false << true << 0.0 << 10.0 << 7.75 << 110.70 << 118.50;
        QTest::newRow("no VAT") << 0.0 << "included" << "promptpay" << "" << none << false << false << 0.0 << 10.0 << 0.0 << 110.70 << 110.70;
        QTest::newRow("discount, VAT included")
            << 7.0 << "included" << "promptpay" << "" << none << false << true << 4.85 << 10.0 << 6.61 << 94.39 << 101.00;
        QTest::newRow("discount, VAT excluded, cash rounded")
            << 7.0 << "excluded" << "cash" << "" << none << false << true << 4.85 << 10.0 << 7.07 << 101.00 << 108.25;
        QTest::newRow("no rate named, vat_amount kept")
            << 7.0 << "included" << "promptpay" << "" << QStringList{"vat_rate"} << false << true << 0.0 << 10.0 << 7.24 << 103.46 << 110.70;
        QTest::newRow("no rate named, excluded, vat_amount kept")
            << 7.0 << "excluded" << "promptpay" << "" << QStringList{"vat_rate"} << false << true << 0.0 << 10.0 << 7.75 << 110.70 << 118.45;
        QTest::newRow("a topping that takes off, VAT included")
            << 7.0 << "included" << "promptpay" << "" << none << false << true << 0.0 << -5.0 << 5.28 << 75.42 << 80.70;
        // A record that lost every VAT figure: only a store with a tax id says it had VAT.
        QTest::newRow("no VAT figures at all")
            << 7.0 << "included" << "promptpay" << "" << allVat << false << false << 0.0 << 10.0 << 0.0 << 110.70 << 110.70;
        QTest::newRow("no VAT figures, store with a tax id")
            << 7.0 << "included" << "promptpay" << "0105555000001" << allVat << false << true << 0.0 << 10.0 << 7.24 << 103.46 << 110.70;
        QTest::newRow("table order, toppings 2.0")
            << 7.0 << "included" << "promptpay" << "" << none << true << true << 0.0 << 10.0 << 3.93 << 56.07 << 60.0;
        QTest::newRow("table order, toppings 2.0, no VAT")
            << 0.0 << "included" << "cash" << "" << none << true << false << 0.0 << 10.0 << 0.0 << 60.0 << 60.0;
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
        QFETCH(double, discount);
        QFETCH(double, topping);
        QFETCH(double, vat);
        QFETCH(double, beforeVat);
        QFETCH(double, toPay);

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
            sale.cartItems = Json::array({latteWithPearls("1", discount, topping)});
            for (const Json &line : sale.cartItems)
                raw += app::pos::lineAmount(line);
        }
        sale.totals = app::pos::cartTotals(raw, rate, mode, method);
        sale.receivedAmount = sale.totals.payableAmount;
        const double charged = sale.totals.payableAmount;
        QVERIFY2(nearSatang(charged, toPay), qPrintable(QString::number(charged)));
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
        if (topping < 0)
            QVERIFY2(paper.contains(QStringLiteral("+ ไม่ใส่วิปครีม x1 (-฿5.00)")), qPrintable(paper));

        // The A4 invoice of the same sale.
        const TaxInvoiceDocument invoice(receipt, Json::object(), app::BuyerTaxInfo());
        const app::InvoiceVat invoiceVat = invoice.vat();
        QVERIFY(near(invoice.total(), charged));
        QCOMPARE(invoiceVat.shown, vatShown);
        QCOMPARE(invoiceVat.excluded, thermal.vatMode == QLatin1String("excluded"));
        // Both papers print the VAT and the amount before it as worked out by hand.
        for (const auto &[paperName, paperVat, paperBefore] :
             {std::tuple{"receipt", thermal.vatAmount, thermal.beforeVat}, std::tuple{"invoice", invoiceVat.amount, invoiceVat.beforeVat}})
            QVERIFY2(nearSatang(paperVat, vat) && nearSatang(paperBefore, beforeVat),
                     qPrintable(QStringLiteral("%1: VAT %2, before VAT %3").arg(QLatin1String(paperName)).arg(paperVat).arg(paperBefore)));
        if (vatShown) {
            QCOMPARE(invoiceVat.rate, thermal.vatRate);
            QCOMPARE(invoiceVat.label, QStringLiteral("ภาษีมูลค่าเพิ่ม 7% (VAT 7%):"));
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
