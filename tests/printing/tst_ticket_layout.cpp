// The line lists of receipts, payment requests and kitchen tickets, checked as text.
#include "print_test_env.h"
#include "app/core/text_cut.h"
#include "app/pos/payment_records.h"
#include "tests/support/test_main.h"

#include <QSet>
#include <QtTest>

using app::PreferencesStore;
using app::PrinterService;
using printing_test::json;

namespace {

// The settings for one call of _buildOrderLines. The defaults give a single 58 mm copy without
// feed, so a test sets just the fields it is about.
struct Build {
    int copies = 1;
    // The number of this copy out of copies; empty when the job has no copy number.
    std::optional<int> copy;
    int feed = 0;
    bool is80mm = false;
    bool reprint = false;
    // Preference keys end in this id, such as show_receipt_logo_b1, so a test that stores settings
    // for b1 must also set it here.
    QString brandId;
};

// Whether the map is a kitchen ticket is worked out from the map itself and is no field of Build.
// The result has one text row per ticket line: style, then the cells separated by " | ".
QString describe(const Json &map, const Build &b = {})
{
    return PrinterService::describeLines(PrinterService::_buildOrderLines(
        map, b.brandId, b.copies, b.copy, b.feed, b.is80mm, PrinterService::_isKitchenTicket(map), b.reprint));
}

// Joined without a final newline, so a comparison with a described ticket also fails on one line
// too many or too few.
QString lines(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list.join(QLatin1Char('\n'));
}


// The rows from the subtotal to the amount charged.
QStringList summaryRows(const QString &text)
{
    const QStringList all = text.split(QLatin1Char('\n'));
    // Stays at -1 until the subtotal is seen; a text without one gives an empty list, which then
    // fails against the expected rows.
    qsizetype from = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].contains(QStringLiteral("ยอดรวม (Subtotal)")))
            from = i;
        // Both ends are kept: a subtotal at row 10 and a charge at row 13 give four rows. An R17b
        // row above the subtotal is passed over.
        if (from >= 0 && all[i].startsWith(QLatin1String("R17b")))
            return all.mid(from, i - from + 1);
    }
    return {};
}

// The printed amounts, taken at their word: subtotal less discount, plus VAT added on top, plus rounding,
// must be the amount charged, to the satang.
void verifySumsAddUp(const QStringList &rows)
{
    double sum = 0;
    double charged = 0;
    for (const QString &row : rows) {
        // A summary row has three cells: style, label and amount. A failed check here leaves this
        // helper but not the calling test, which is why the tests call it last.
        const QStringList cells = row.split(QStringLiteral(" | "));
        QVERIFY2(cells.size() == 3, qPrintable(row));
        const double amount = QString(cells[2]).remove(QLatin1Char(',')).toDouble();
        // Before VAT and included VAT are parts of the subtotal and would count twice, so they are
        // skipped. VAT marked แยกนอก comes on top and is added: 45.10 + 3.16 + 0.24 = 48.50.
        if (row.startsWith(QLatin1String("R17b")))
            charged = amount;
        else if (!cells[1].startsWith(QLatin1String("Before VAT")) &&
                 (!cells[1].startsWith(QLatin1String("VAT ")) || cells[1].contains(QStringLiteral("แยกนอก"))))
            sum += amount;
    }
    // Half a satang lets floating-point noise through, while a difference of one printed satang,
    // 0.01, fails.
    QVERIFY2(qAbs(sum - charged) < 0.005, qPrintable(rows.join(QLatin1Char('\n'))));
}

} // namespace

// Builds receipts, payment requests and kitchen tickets from JSON maps and compares their line
// lists as text. Most checks go through describe, which chains _buildOrderLines and describeLines;
// wrapping, feed and cutting are tested on the PrinterService functions that do them. Where the
// text cannot show a fault, such as lines drawn over each other, the ticket is drawn and its dots
// are examined. Settings are stored before the lines are built, since building reads them.
class TestTicketLayout : public QObject {
    Q_OBJECT
    printing_test::Environment _env;

private slots:
    void init() { _env.reset(); }

    void paymentRequestWithToppingsDiscountVatAndQr()
    {
        Build build;
        // Two feed lines become the "blank 56" above the tear mark, 28 for each.
        build.feed = 2;
        // The item rows come to 150 + 55 + 90 = 295, and the 5 taken off the second makes the
        // subtotal of 300 before discounts. Less 20 that is 280, of which 280 / 1.07 = 261.68 is
        // before VAT and 18.32 is VAT. In the code, the phone number's leading 0 becomes 0066, and
        // field 54 holds the six characters 280.00.
        QCOMPARE(describe(printing_test::fixture(QStringLiteral("payment_request.json")), build),
                 lines({"picture 70 sa6",
                        "C15b | *** ใบกำกับภาษีอย่างย่อ ***",
                        "C15b | บริษัท บ้านสวน คอฟฟี่ จำกัด",
                        "C15b | (ร้านกาแฟบ้านสวน)",
                        "C11 | เลขประจำตัวผู้เสียภาษี: 0105561234567 (สำนักงานใหญ่)",
                        "C11 | 99/9 ถนนนิมมานเหมินท์ ตำบลสุเทพ อำเภอเมือง",
                        "C11 | เชียงใหม่ 50200 โทร. 053-123456",
                        "R12 | บิล: #3b4a5f60 | โต๊ะ: A3",
                        "R11 | 15 มี.ค. 2024 14:05 | แคชเชียร์: สมศรี ใจดี",
                        "separator",
                        "R15 | 2x ลาเต้เย็น | 150.00",
                        "R13 +18 | - (พิเศษ)",
                        "R13 +18 | - หวานน้อย",
                        "R13 +18 | - นมโอ๊ต",
                        "R13 +18 | + ไข่มุก x2 (+฿20.00)",
                        "R13 | Note: ไม่ใส่น้ำแข็งเยอะ",
                        "R15 | 1x ชาไทย | 55.00",
                        "R13 +18 | (ส่วนลด) | -5.00",
                        "R15 | 1x ครัวซองต์เนยสด | 90.00",
                        "R13 +18 | + แยมสตรอว์เบอร์รี x1 (+฿15.00)",
                        "separator",
                        "R14 | ยอดรวม (Subtotal) | 300.00",
                        "R14 | ส่วนลดรวม (Discount) | -20.00",
                        "R13 | Before VAT | 261.68",
                        "R13 | VAT 7% (รวมใน) | 18.32",
                        "R17b | ยอดที่ต้องชำระ | 280.00",
                        "C13b sb2 | (ราคารวมภาษีมูลค่าเพิ่ม 7% แล้ว)",
                        "separator",
                        "C15b | สแกนชำระเงิน PromptPay",
                        "qr 246 sb10 sa10 | "
                        "00020101021129370016A000000677010111011300668123456785802TH5406280.0053037646304590F",
                        "C13 | PromptPay: 081-234-5678",
                        "C13 | กรุณาชำระตามยอดใน QR",
                        "blank 56",
                        "C11b | - - - - - ✂ รอยฉีกกระดาษ - - - - -",
                        "separator"}));
    }

    void kitchenTicketHasNoPricesLogoOrPayment()
    {
        Build build;
        build.copies = 2;
        build.copy = 2;
        // The logo is switched on for this brand, so the missing picture row is due to the
        // ticket's kind and not to the setting.
        PreferencesStore::instance().setBool(QStringLiteral("show_receipt_logo_b1"), true);
        build.brandId = QStringLiteral("b1");
        // The topping keeps its count, x1, but loses the "(+฿...)" that a receipt prints after it.
        QCOMPARE(describe(printing_test::fixture(QStringLiteral("kitchen_ticket.json")), build),
                 lines({"C14 | --- Copy 2 of 2 ---",
                        "C17b | ร้านกาแฟบ้านสวน",
                        "C12 | Table: โต๊ะ 5",
                        "C11 | 15 มี.ค. 2024 14:07",
                        "C15b | *** ใบห้องครัว ***",
                        "separator",
                        "R15 | 2x ข้าวผัดกะเพราหมูกรอบ",
                        "R13 +18 | - (จัมโบ้)",
                        "R13 +18 | - เผ็ดมาก",
                        "R13 +18 | - ไข่ดาวไม่สุก",
                        "R13 +18 | + ไข่เจียว x1",
                        "R13 | Note: แยกพริกน้ำปลา",
                        "R15 | 1x ต้มยำกุ้งน้ำข้น",
                        "R13 | Note: no coriander please,",
                        "R13 |       less salt",
                        "R15 | 3x น้ำมะนาวโซดา",
                        "separator",
                        "C15 sb6 | *** โปรดตรวจสอบรายการ ***"}));

        // A cancelled order shows the VOID block under the title and lists what it voided, without prices.
        const Json cancelled = json(R"({"type": "kitchen", "brand_name": "", "status": "cancelled", "reason": "ลูกค้าเปลี่ยนใจ",
                                        "created_at": "2024-03-15T14:07:00", "table_label": "walk-in",
                                        "items": [{"name": "Tea", "qty": 1, "price": 30, "status": "cancelled"}]})");
        // The empty brand name falls back to ร้านค้า and the walk-in label prints no table row.
        // The item is listed although its own status is cancelled, and its price of 30 appears
        // nowhere.
        QCOMPARE(describe(cancelled), lines({"C17b | ร้านค้า",
                                             "C11 | 15 มี.ค. 2024 14:07",
                                             "C15b | *** ใบห้องครัว ***",
                                             "blank 2",
                                             "separator",
                                             "C15b | *** บิลนี้ถูกยกเลิกแล้ว (VOID) ***",
                                             "C13b | สาเหตุ: ลูกค้าเปลี่ยนใจ",
                                             "separator",
                                             "blank 2",
                                             "separator",
                                             "R15 | 1x Tea",
                                             "separator",
                                             "C15 sb6 | *** โปรดตรวจสอบรายการ ***"}));
    }

    // The total comes from total_amount, as there are no items to add up. Missing fields take
    // defaults: the cashier prints as พนักงาน, received and change as 0.00. "Walk-In" is dropped
    // whatever its capitals, and the payment method prints in capitals.
    void receiptWithoutItems()
    {
        // Header, one separator, the total and the footer; no subtotal, discount or VAT rows.
        QCOMPARE(describe(json(R"({"payment_method": "qr", "total_amount": 50, "table": "Walk-In",
                                   "created_at": "2024-03-15T09:00:00"})")),
                 lines({"C15b | *** ใบเสร็จรับเงิน ***",
                        "C17b | ร้านค้า",
                        "R11 | 15 มี.ค. 2024 09:00 | แคชเชียร์: พนักงาน",
                        "separator",
                        "R17b | ยอดรวมสุทธิ | 50.00",
                        "separator",
                        "R14 | รับเงิน (Received) | 0.00",
                        "R14 | เงินทอน (Change) | 0.00",
                        "separator",
                        "C13 | ชำระโดย: QR",
                        "blank 4",
                        "C14b | ขอบคุณที่ใช้บริการ",
                        "C13 | Thank you"}));
    }

    void storeTaxIdMakesAShortTaxInvoiceAt7Percent()
    {
        // The tax id is stored for the brand and is not in the map, and the map states no VAT rate
        // either. The id alone must bring the invoice title and the 7%.
        PreferencesStore::instance().setString(QStringLiteral("brand_tax_id_b1"), QStringLiteral("0105561234567"));
        Build build;
        build.brandId = QStringLiteral("b1");
        build.reprint = true;
        // With the logo off, no picture row comes first, so the text can be checked from its
        // start.
        PreferencesStore::instance().setBool(QStringLiteral("show_receipt_logo_b1"), false);
        const QString text = describe(json(R"({"payment_method": "CASH", "items": [{"name": "A", "qty": 1, "price": 107}],
                                               "table_label": "B2", "phone": "0812345678"})"),
                                      build);
        // The reprint adds (ย้อนหลัง) to the title. The map has no order id, so the table stands
        // alone in its row.
        QVERIFY(text.startsWith(lines({"C15b | *** ใบกำกับภาษีอย่างย่อ (ย้อนหลัง) ***",
                                       "C17b | ร้านค้า",
                                       "C11 | เลขประจำตัวผู้เสียภาษี: 0105561234567 (สำนักงานใหญ่)",
                                       "C11 | โทร. 0812345678",
                                       "R12 | โต๊ะ: B2"})));
        // No total is given, so it is taken from the item: 107 / 1.07 = 100.00 before VAT, and
        // 7.00 of VAT.
        QVERIFY(text.contains(lines({"R13 | Before VAT | 100.00",
                                     "R13 | VAT 7% (รวมใน) | 7.00",
                                     "R17b | ยอดรวมสุทธิ | 107.00",
                                     "C13b sb2 | (ราคารวมภาษีมูลค่าเพิ่ม 7% แล้ว)"})));
    }

    // The summary of a receipt adds up to what was charged: toppings are in the line and the subtotal,
    // discounts come off, VAT added on top is added, and cash rounding shows as its own row.
    void receiptSumsAddUpToTheCharge_data()
    {
        // Each row holds the receipt's map as JSON text and the summary it must print, from the
        // subtotal to the charge.
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("rows");
        // The line is 40 + 10 = 50 with its topping, and 50 / 1.07 = 46.73 leaves 3.27 of VAT. The
        // unrounded amounts in the map are rounded when printed.
        QTest::newRow("topping, VAT included") << QStringLiteral(R"({"payment_method": "CASH", "vat_rate": 7, "vat_mode": "included",
                "subtotal_before_vat": 46.728971962616825, "vat_amount": 3.271028037383175, "total_amount": 50,
                "items": [{"product_name": "ชาไทย", "quantity": 1, "price": 40,
                           "toppings_snapshot": [{"name": "ไข่มุก", "qty": 1, "price": 10}]}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 50.00", "R13 | Before VAT | 46.73", "R13 | VAT 7% (รวมใน) | 3.27",
                           "R17b | ยอดรวมสุทธิ | 50.00"};
        // The topping's count is per unit: (40 + 2 x 10) x 2 = 120. Counting the toppings once for
        // the whole line would give 100.
        QTest::newRow("two toppings on each of two units") << QStringLiteral(R"({"payment_method": "CASH", "vat_rate": 0, "vat_mode": "none",
                "total_amount": 120, "items": [{"product_name": "ชาไทย", "quantity": 2, "price": 40,
                "toppings": [{"name": "ไข่มุก", "qty": 2, "price": 10}]}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 120.00", "R17b | ยอดรวมสุทธิ | 120.00"};
        // The subtotal uses the price before the promotion: (45 + 10) x 2 = 110. The discount is
        // also per unit, 5 x 2 = 10, which leaves the 100 charged.
        QTest::newRow("promotion price with a topping") << QStringLiteral(R"({"payment_method": "CASH", "vat_rate": 0, "vat_mode": "none",
                "total_amount": 100, "items": [{"product_name": "ชาไทย", "quantity": 2, "price": 40, "original_price": 45,
                "discount": 5, "toppings_snapshot": [{"name": "ไข่มุก", "qty": 1, "price": 10}]}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 110.00", "R14 | ส่วนลดรวม (Discount) | -10.00",
                           "R17b | ยอดรวมสุทธิ | 100.00"};
        // The subtotal of 42.10 + 3 = 45.10 is already before VAT. 3.157 of VAT prints as 3.16,
        // and the 0.24 left up to 48.50 is the cash rounding.
        QTest::newRow("VAT added on top, cash rounded up") << QStringLiteral(R"({"payment_method": "CASH", "vat_rate": 7, "vat_mode": "excluded",
                "subtotal_before_vat": 45.1, "vat_amount": 3.157, "total_amount": 48.5,
                "items": [{"product_name": "ข้าว", "quantity": 1, "price": 42.1,
                           "toppings_snapshot": [{"name": "ไข่ดาว", "qty": 1, "price": 3}]}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 45.10", "R13 | Before VAT | 45.10", "R13 | VAT 7% (แยกนอก) | 3.16",
                           "R13 | ปัดเศษ (Rounding) | 0.24", "R17b | ยอดรวมสุทธิ | 48.50"};
        // VAT is inside the 45.10, so the rounding is the plain difference to the charge, 45.25 -
        // 45.10 = 0.15.
        QTest::newRow("VAT included, cash rounded up") << QStringLiteral(R"({"payment_method": "CASH", "vat_rate": 7, "vat_mode": "included",
                "subtotal_before_vat": 42.149532710280376, "vat_amount": 2.950467289719626, "total_amount": 45.25,
                "items": [{"product_name": "ข้าว", "quantity": 1, "price": 45.1}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 45.10", "R13 | Before VAT | 42.15", "R13 | VAT 7% (รวมใน) | 2.95",
                           "R13 | ปัดเศษ (Rounding) | 0.15", "R17b | ยอดรวมสุทธิ | 45.25"};
        // With no rate in the map, the tax id brings in 7%, taken as included in the price.
        QTest::newRow("no rate, store with a tax id") << QStringLiteral(R"({"payment_method": "CASH", "tax_id": "0105561234567",
                "total_amount": 107, "items": [{"product_name": "ข้าว", "quantity": 1, "price": 107}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 107.00", "R13 | Before VAT | 100.00", "R13 | VAT 7% (รวมใน) | 7.00",
                           "R17b | ยอดรวมสุทธิ | 107.00"};
        // A stated rate of 0 wins over the tax id. A missing rate and a rate of zero are therefore
        // different cases and must not be merged.
        QTest::newRow("rate 0 stated, store with a tax id") << QStringLiteral(R"({"payment_method": "CASH", "tax_id": "0105561234567",
                "vat_rate": 0, "total_amount": 107, "items": [{"product_name": "ข้าว", "quantity": 1, "price": 107}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 107.00", "R17b | ยอดรวมสุทธิ | 107.00"};
        // The mode "none" wins over the rate of 7, and both VAT rows are left out.
        QTest::newRow("VAT off with a rate") << QStringLiteral(R"({"payment_method": "CASH", "vat_rate": 7, "vat_mode": "none",
                "total_amount": 60, "items": [{"product_name": "ข้าว", "quantity": 1, "price": 60}]})")
            << QStringList{"R14 | ยอดรวม (Subtotal) | 60.00", "R17b | ยอดรวมสุทธิ | 60.00"};
    }
    void receiptSumsAddUpToTheCharge()
    {
        QFETCH(QString, map);
        QFETCH(QStringList, rows);
        const QStringList shown = summaryRows(describe(Json::parse(map.toStdString())));
        // The rows are compared with the expected text first. The sum is then worked out from the
        // printed amounts, so expected rows that do not add up fail as well.
        QCOMPARE(shown, rows);
        verifySumsAddUp(shown);
    }

    // The receipt the till builds from a sale with a topping: its summary adds up to the sale's charge.
    void aTillSaleWithAToppingPrintsItsCharge()
    {
        // The fields are filled in order: the totals read the payment method, and itemsToSave
        // reads the cart.
        app::pos::SaleInput sale;
        sale.orderId = QStringLiteral("order-1");
        sale.saleTime = QStringLiteral("2024-03-15T07:00:00.000Z");
        sale.paymentMethod = QStringLiteral("cash");
        sale.receivedAmount = 100;
        // 50 is the tea at 40 plus its topping at 10, with 7% VAT included.
        sale.totals = app::pos::cartTotals(50, 7, QStringLiteral("included"), sale.paymentMethod);
        sale.cartItems = json(R"([{"order_item_id": "l1", "id": "p1", "name": "ชาไทย", "qty": 1, "price": 40,
                                   "original_price": 40, "discount": 0,
                                   "toppings_snapshot": [{"name": "ไข่มุก", "qty": 1, "price": 10}]}])");
        // The receipt is made from the items as they are saved and not from the cart, so a topping
        // lost on the way to the records would show here.
        const Json receipt = app::pos::receiptData(sale, app::pos::itemsToSave(sale));
        const QStringList shown = summaryRows(describe(receipt));
        // The same rows as the "topping, VAT included" case, this time from a map that the till
        // code made.
        QCOMPARE(shown, (QStringList{"R14 | ยอดรวม (Subtotal) | 50.00", "R13 | Before VAT | 46.73",
                                     "R13 | VAT 7% (รวมใน) | 3.27", "R17b | ยอดรวมสุทธิ | 50.00"}));
        verifySumsAddUp(shown);
    }

    void cancelledReprint()
    {
        Build build;
        // A reprint of a cancelled receipt carries both marks, the cancelled title and (ย้อนหลัง).
        build.reprint = true;
        build.is80mm = true;
        const QString text = describe(
            json(R"({"receipt_type": "sale", "is_cancelled": true, "vat_rate": 7, "company_name": "Shop",
                     "brand_name": "Shop", "order_id": "INV-1", "cancel_reason": "ทดสอบ", "created_at": "2024-03-15T09:00:00",
                     "items": [{"name": "A", "qty": 1, "price": 50}]})"),
            build);
        // Company and brand are equal, so the name prints once. A rate of 7 without a mode is read
        // as included: 50 / 1.07 = 46.73. The amounts still print, but the total is marked as
        // cancelled, a VOID line replaces the VAT note, and the closing thanks give way to the
        // cancelled notice.
        QCOMPARE(text, lines({"C15b | *** ใบเสร็จยกเลิก (ย้อนหลัง) ***",
                              "C17b | Shop",
                              "R12 | บิล: #INV-1",
                              "R11 | 15 มี.ค. 2024 09:00 | แคชเชียร์: พนักงาน",
                              "blank 2",
                              "separator",
                              "C15b | *** บิลนี้ถูกยกเลิกแล้ว (VOID) ***",
                              "C13b | สาเหตุ: ทดสอบ",
                              "separator",
                              "blank 2",
                              "separator",
                              "R15 | 1x A | 50.00",
                              "separator",
                              "R14 | ยอดรวม (Subtotal) | 50.00",
                              "R13 | Before VAT | 46.73",
                              "R13 | VAT 7% (รวมใน) | 3.27",
                              "R17b | ยอดรวมสุทธิ (ยกเลิกแล้ว) | 50.00",
                              "C13b sb2 | -- ยอดเงินเป็นโมฆะ (VOID) --",
                              "separator",
                              "R14 | รับเงิน (Received) | 0.00",
                              "R14 | เงินทอน (Change) | 0.00",
                              "separator",
                              "C13 | ชำระโดย: CASH",
                              "blank 4",
                              "C14b | *** ใบเสร็จนี้ถูกยกเลิกแล้ว ***",
                              "blank 6"}));
    }

    void copyMarkOnlyForJobsOfTwoOrMore()
    {
        const Json receipt = json(R"({"payment_method": "CASH"})");
        Build one;
        // The number of copies stays at 1, so a copy number alone does not bring the mark.
        one.copy = 1;
        QVERIFY(!describe(receipt, one).contains(QStringLiteral("Copy")));
        Build first;
        first.copies = 2;
        first.copy = 1;
        // The newline at the end shows that the mark is a row of its own, above the title.
        QVERIFY(describe(receipt, first).startsWith(QStringLiteral("C14 | --- Copy 1 of 2 ---\n")));
    }

    void storeNamesAreWrappedAtTheirLimits_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("is80mm");
        QTest::addColumn<QString>("expected");
        // The same name is written out again in the receipt's JSON below, and the two must stay
        // equal for the "company equal to brand" row to test that case.
        const char *brand = "Golden Lotus Noodle House and Coffee Bar 1234"; // 45 characters
        // The first row has 36 characters, and " Bar" would make it 40, which is over the limit on
        // narrow paper.
        QTest::newRow("brand on 58 mm") << "" << false
                                        << lines({"C17b | Golden Lotus Noodle House and Coffee", "C17b | Bar 1234"});
        // On the wider paper the 45 characters stay in one row.
        QTest::newRow("brand on 80 mm") << "" << true << lines({"C17b | " "Golden Lotus Noodle House and Coffee Bar 1234"});
        // Equal names print once and not as a name followed by itself in brackets.
        QTest::newRow("company equal to brand") << brand << true
                                                << lines({"C17b | Golden Lotus Noodle House and Coffee Bar 1234"});
        // The brand goes in brackets after the company in the smaller C15b style, and the joined
        // text is wrapped as one. The first row has 39 characters, and " Coffee" would make it 46.
        QTest::newRow("company and brand")
            << "Lotus Co" << false
            << lines({"C15b | Lotus Co (Golden Lotus Noodle House and", "C15b | Coffee Bar 1234)"});
    }
    void storeNamesAreWrappedAtTheirLimits()
    {
        QFETCH(QString, company);
        QFETCH(bool, is80mm);
        QFETCH(QString, expected);
        Json receipt = json(R"({"payment_method": "CASH", "brand_name": "Golden Lotus Noodle House and Coffee Bar 1234"})");
        // The rows without a company put an empty text here, which must count as having none.
        receipt["company_name"] = company.toStdString();
        Build build;
        build.is80mm = is80mm;
        const QStringList text = describe(receipt, build).split(QLatin1Char('\n'));
        // Row 0 is the title, so the name starts at row 1. As many rows are taken as the expected
        // text has: one newline in it means two rows.
        QCOMPARE(text.mid(1, expected.count(QLatin1Char('\n')) + 1).join(QLatin1Char('\n')), expected);
    }

    void companyWithoutBrandNamePrintsAlone()
    {
        // Stored settings may name the store "": the company then prints alone, not as "Company ()".
        PreferencesStore::instance().setString(QStringLiteral("cached_brand_settings_b1"),
                                               QStringLiteral(R"({"name": "", "company_name": "Lotus Co"})"));
        Build build;
        build.brandId = QStringLiteral("b1");
        // The logo's picture row would shift the rows, and the name would not be the second one.
        PreferencesStore::instance().setBool(QStringLiteral("show_receipt_logo_b1"), false);
        // section counts from 0, so 1, 1 picks the row right below the title.
        QCOMPARE(describe(json(R"({"payment_method": "CASH"})"), build).section(QLatin1Char('\n'), 1, 1),
                 QStringLiteral("C17b | Lotus Co"));
    }

    void wrappedCenterLines()
    {
        QList<PrinterService::TicketLine> list;
        // The 10 is the limit in characters and the 11 is the size that shows as C11. A text of
        // spaces adds no row.
        PrinterService::_addWrappedCenterLines(list, QStringLiteral("  "), 10, 11);
        QVERIFY(list.isEmpty());
        // A word longer than the limit stands alone and is not cut; Thai marks count as characters.
        PrinterService::_addWrappedCenterLines(list, QStringLiteral("ab averyveryverylongword cd ef ก่ก่ก่"), 10, 11);
        // "cd ef" and the Thai word need 5 + 1 + 6 = 12 characters with the marks counted, so they
        // are split. Without the marks they would be 9 and would fit in one row.
        QCOMPARE(PrinterService::describeLines(list),
                 lines({"C11 | ab", "C11 | averyveryverylongword", "C11 | cd ef", "C11 | ก่ก่ก่"}));
    }

    void feedBlock_data()
    {
        QTest::addColumn<int>("feed");
        QTest::addColumn<double>("blank");
        // A feed of zero or less adds neither blank space nor a tear mark.
        QTest::newRow("0: no tear line") << 0 << 0.0;
        QTest::newRow("-1") << -1 << 0.0;
        QTest::newRow("1") << 1 << 28.0;
        // Not each value is 28 per line: 3 gives 80 and not 84, 6 gives 160 and not 168, and 14
        // gives 400 and not 392.
        QTest::newRow("3") << 3 << 80.0;
        QTest::newRow("4") << 4 << 112.0;
        QTest::newRow("6") << 6 << 160.0;
        QTest::newRow("10") << 10 << 280.0;
        QTest::newRow("14") << 14 << 400.0;
        QTest::newRow("20") << 20 << 560.0;
    }
    void feedBlock()
    {
        QFETCH(int, feed);
        QFETCH(double, blank);
        QList<PrinterService::TicketLine> list;
        PrinterService::_addFeedBlock(list, feed);
        // A blank of 0 stands for no block at all, so there is no text to compare.
        if (blank == 0) {
            QVERIFY(list.isEmpty());
            return;
        }
        // The number is formatted without trailing zeros, so 28.0 becomes "blank 28".
        QCOMPARE(PrinterService::describeLines(list),
                 lines({qPrintable(QStringLiteral("blank %1").arg(blank)), "C11b | - - - - - ✂ รอยฉีกกระดาษ - - - - -",
                        "separator"}));
    }

    void notesWrapByVisualLength()
    {
        // Returns the note's rows for an item that has just a name and a note. The scale changes
        // both the size and the limit: at 1.5, size 13 becomes 19.5, rounded to 20, and "one two
        // three four" with 18 characters no longer fits in 16.
        auto noteRows = [](const QString &note, double scale = 1) {
            PrinterService::ReceiptItem item;
            item.name = QStringLiteral("A");
            item.note.text = note;
            QList<PrinterService::TicketLine> list;
            PrinterService::_addItemLines(list, item, true, scale);
            // The first row is the item itself and is left out.
            return PrinterService::describeLines(list.mid(1));
        };
        // A single Latin word of 30 letters stays whole, although the limit is 24.
        QCOMPARE(noteRows(QStringLiteral("abcdefghijklmnopqrstuvwxyzabcd")),
                 QStringLiteral("R13 | Note: abcdefghijklmnopqrstuvwxyzabcd"));
        // The first row has 23 characters, and " six" would make it 27. The next row is indented
        // by the six characters of "Note: ".
        QCOMPARE(noteRows(QStringLiteral("one two three four five six seven eight")),
                 lines({"R13 | Note: one two three four five", "R13 |       six seven eight"}));
        // Thai counts as it shows: letters and spacing vowels 1, marks above and below none.
        QCOMPARE(noteRows(QStringLiteral("ไม่ใส่ผักชี ไม่ใส่ต้นหอม ไม่เผ็ด แยกน้ำซุป ใส่ถุงแยก")),
                 lines({"R13 | Note: ไม่ใส่ผักชี ไม่ใส่ต้นหอม ไม่เผ็ด", "R13 |       แยกน้ำซุป ใส่ถุงแยก"}));
        // The preview's scale: sizes rounded, the note limit 24 / 1.5 = 16.
        QCOMPARE(noteRows(QStringLiteral("one two three four five"), 1.5),
                 lines({"R20 | Note: one two three", "R20 |       four five"}));

        QCOMPARE(PrinterService::_visualLength(QStringLiteral("ab ก้ข ๑๒")), 8); // Thai digits count
        // Three letters count; the two vowels above them and the two tone marks do not.
        QCOMPARE(PrinterService::_visualLength(QStringLiteral("ที่นั่ง")), 3);
        // The tone mark does not count, but ำ takes room of its own and does.
        QCOMPARE(PrinterService::_visualLength(QStringLiteral("น้ำ")), 2);
        // The space and the four letters of "déjà" make 5, accents included.
        QCOMPARE(PrinterService::_visualLength(QStringLiteral("αβγ déjà")), 5); // Greek counts none
        // A combining accent adds nothing to the letter before it.
        QCOMPARE(PrinterService::_visualLength(QStringLiteral("e\u0301")), 1);
    }

    // An allergy note written without spaces, three rows wide: every letter reaches the paper, each row
    // full, no row starting with a mark torn from its letter.
    void longThaiNotePrintsWhole()
    {
        // There are no spaces to break at, so the wrapping has to cut inside the run: 12 x 6 = 72
        // counted letters make three rows of 24.
        const QString note = QStringLiteral("ไม่ใส่ถั่ว").repeated(12); // 6 counted letters each
        QCOMPARE(PrinterService::_visualLength(note), 72);
        const QStringList pieces = PrinterService::_wrapVisual(note, 24);
        QCOMPARE(pieces.size(), 3);
        // The pieces joined must give the note again, so nothing is dropped, doubled or inserted
        // at the cuts.
        QCOMPARE(pieces.join(QString()), note);
        for (const QString &piece : pieces) {
            // Full rows keep the note as short as it can be. It also means that a piece is not
            // empty, which the next line relies on to read its first character.
            QCOMPARE(PrinterService::_visualLength(piece), 24);
            const char16_t first = piece.at(0).unicode();
            // These are the Thai vowels and marks written above or below a letter. At the start of
            // a row they would have no letter to sit on.
            QVERIFY(!(first == 0xE31 || (first >= 0xE34 && first <= 0xE3A) || (first >= 0xE47 && first <= 0xE4E)));
        }
        // A vowel written after its letter (ำ) or before it (เ) does not leave it at a row's edge.
        QCOMPARE(PrinterService::_wrapVisual(QStringLiteral("กกกทำ"), 4), (QStringList{"กกก", "ทำ"}));
        // Four letters would fit, but the fourth is เ, which belongs to the letter after it, so
        // both move to the next row. In the check above, ท moves down in the same way with its ำ.
        QCOMPARE(PrinterService::_wrapVisual(QStringLiteral("กกกเก"), 4), (QStringList{"กกก", "เก"}));

        // The same note now goes through a whole kitchen ticket, to show that the rows reach the
        // paper as _wrapVisual cuts them.
        const Json ticket = {{"is_kitchen_ticket", true},
                             {"order_id", "k-1"},
                             {"items", Json::array({{{"product_name", "ผัดไทย"}, {"quantity", 1}, {"note", note.toStdString()}}})}};
        const QString described = describe(ticket);
        // The first row has "Note: " before it, and the next two have six spaces in its place.
        QVERIFY2(described.contains(QStringLiteral("R13 | Note: ") + pieces[0]), qPrintable(described));
        QVERIFY(described.contains(QStringLiteral("R13 |       ") + pieces[1]));
        QVERIFY(described.contains(QStringLiteral("R13 |       ") + pieces[2]));
        // The picture: each note row is narrower than the row's text column at print scale (6 dots in, 22
        // dots of margin on the right), so the renderer cuts nothing.
        const QImage picture = PrinterService::_buildOrderImage(ticket, QString(), 1, std::nullopt, 0, false, true, false);
        QCOMPARE(picture.width(), 372);
        // The widths hold for this typeface. Qt silently takes another one if it is not installed,
        // and its letters may be wider or narrower.
        QFont font(QStringLiteral("Sarabun"));
        font.setPixelSize(13 * 5);
        // Letter size and column are both taken five times as large: (372 - 6 - 22) x 5 = 1720.
        const double column = (372 - 6 - 22) * 5;
        // "Note: " is measured with each piece, although the later rows print spaces there.
        for (const QString &piece : pieces)
            QVERIFY(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Note: ") + piece) < column);
    }

    // A store name that wraps took one line's height and was drawn over the table and the time below it:
    // every centred line takes the height of its wrapped lines, on both papers.
    void aLongStoreNameLeavesTheTableClear_data()
    {
        QTest::addColumn<bool>("is80mm");
        QTest::newRow("58 mm") << false;
        QTest::newRow("80 mm") << true;
    }
    void aLongStoreNameLeavesTheTableClear()
    {
        QFETCH(bool, is80mm);
        const QString name = printing_test::longStoreName();
        // size() counts UTF-16 units, so Thai marks are part of the 100.
        QCOMPARE(name.size(), 100);
        const double k = PrinterService::printScale;
        // Makes sure the name does wrap on this paper, or the clash check below would prove
        // nothing. The paper's width is multiplied by k because the text is measured at the scale
        // of the drawing.
        QVERIFY(PrinterService::_wrappedExtra(name, true, PrinterService::paperWidthDots(is80mm) * k, k, 17) > 0);
        // Draws a kitchen ticket for the store name and table that the helper asks for. The rest
        // of the ticket stays fixed, so two pictures differ by these two alone.
        const auto render = [is80mm](const QString &store, const QString &table) {
            const Json ticket = {{"is_kitchen_ticket", true},
                                 {"brand_name", store.toStdString()},
                                 {"table_label", table.toStdString()},
                                 {"created_at", "2024-03-15T14:07:00"},
                                 {"items", Json::array({{{"product_name", "ผัดไทย"}, {"quantity", 1}}})}};
            return PrinterService::_buildOrderImage(ticket, QString(), 1, std::nullopt, 0, is80mm, true, false);
        };
        // The helper answers with a description of the clash, or with an empty text when the lines
        // keep clear of each other.
        const QString clash = printing_test::tableLineClash(render, name);
        QVERIFY2(clash.isEmpty(), qPrintable(clash));
    }

    // A store's name that wraps makes the ticket longer by its further lines: the end of the ticket (its
    // items and the tear mark) prints under a long name as under a short one, not cut off.
    void aWrappedStoreNameLengthensTheTicket_data()
    {
        QTest::addColumn<bool>("is80mm");
        QTest::newRow("58 mm") << false;
        QTest::newRow("80 mm") << true;
    }
    void aWrappedStoreNameLengthensTheTicket()
    {
        QFETCH(bool, is80mm);
        // Two items give the ticket a lower part long enough to notice when it is cut off.
        const auto render = [is80mm](const QString &store) {
            const Json ticket = {{"is_kitchen_ticket", true},
                                 {"brand_name", store.toStdString()},
                                 {"table_label", "5"},
                                 {"created_at", "2024-03-15T14:07:00"},
                                 {"items", Json::array({{{"product_name", "ผัดไทย"}, {"quantity", 1}},
                                                        {{"product_name", "ต้มยำกุ้ง"}, {"quantity", 2}}})}};
            return PrinterService::_buildOrderImage(ticket, QString(), 1, std::nullopt, 0, is80mm, true, false);
        };
        // The picture to compare against: this name is short enough to take one line.
        const QImage shortName = render(QStringLiteral("ร้านข้าว"));
        const QImage longName = render(printing_test::longStoreName());
        // At least one further line of the name's 17 dots.
        QVERIFY2(longName.height() >= shortName.height() + 17,
                 qPrintable(QStringLiteral("%1 dots long, %2 under a short name").arg(longName.height()).arg(shortName.height())));
        // Everything below the short name's line.
        const int end = shortName.height() - 40;
        const int black = printing_test::blackDotsAtTheEnd(shortName, end);
        const int differing = printing_test::differingEndDots(longName, shortName, end);
        // Fewer than a quarter of the black dots may differ. A ticket that kept the short height
        // would have lost its last lines, and the ends would no longer match.
        QVERIFY2(black > 0 && differing * 4 < black,
                 qPrintable(QStringLiteral("%1 of the last %2 rows' dots differ (%3 black)").arg(differing).arg(end).arg(black)));
    }

    // The "..." of a text too long for its row follows a whole character: a Thai consonant keeps its marks
    // and vowels, and an emoji (two UTF-16 halves, with its skin tone) prints whole or not at all. At every
    // width the cut is at a character's end, and it moves on as the room grows.
    void theEllipsisFollowsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Thai marks") << QStringLiteral("น้ำพริกกุ้งสดกะปิ่ที่ตำเอง");
        // The flag is two symbols of two units each, and the thumb with its skin tone is four
        // units as well. A cut between the parts would print a different picture.
        QTest::newRow("emoji") << QStringLiteral("ข้าว🍜ผัด👍🏽ไข่ดาว🇹🇭");
    }
    void theEllipsisFollowsWholeCharacters()
    {
        QFETCH(QString, text);
        // The positions, in UTF-16 units, at which a whole character ends. A cut is allowed at one
        // of these or before the first character.
        const QList<qsizetype> ends = app::characterEnds(text);
        const double k = PrinterService::printScale;
        // Collects the lengths that were kept, to show at the end that the full text was reached.
        QSet<qsizetype> cuts;
        QString previous;
        // Starts narrower than the dots themselves and goes up to 20 x k pixels for each unit of
        // the text, which leaves room for all of it at size 20. Steps of 2 pixels try the widths
        // around each cut.
        for (double width = 1; width < 20 * k * text.size(); width += 2) {
            // The "..." is expected at each width, also where the whole text fits, so _elided is a
            // function for text already known to be too long.
            const QString shown = PrinterService::_elided(text, false, width, k, 20);
            QVERIFY2(shown.endsWith(QLatin1String("...")), qPrintable(shown));
            // Without the three dots, what is left is the part of the text that was kept.
            const QString kept = shown.chopped(3);
            // An empty part passes too: in a very narrow row the dots stand alone. Otherwise the
            // part must be an unchanged beginning of the text and stop where a character ends.
            QVERIFY2(text.startsWith(kept) && (kept.isEmpty() || ends.contains(kept.size())),
                     qPrintable(QStringLiteral("cut after %1 of %2 units at %3 px: %4").arg(kept.size()).arg(text.size()).arg(width).arg(shown)));
            // More room must not show less text. The part kept at the previous width is the lower
            // bound, so it is replaced after this check.
            QVERIFY(kept.size() >= previous.size());
            previous = kept;
            cuts << kept.size();
        }
        // Wide enough, all of it stands before the "...".
        QVERIFY(cuts.contains(text.size()));
    }
};

PLATTERA_TEST_MAIN(TestTicketLayout)
#include "tst_ticket_layout.moc"
