/*
 * Checks the figures and texts that a tax invoice draws from a sale's receipt JSON and the store's
 * seller JSON: pages, invoice number, amounts, VAT, labels and export file names. Many tests are
 * driven by tables: a _data() slot adds the rows, and the slot of the same name runs once for
 * each. Most build their document straight from JSON through documentOf(); two near the end let
 * loadTaxInvoiceSeller() put the seller together from cached preferences. Those two use different
 * store ids, since nothing empties the preferences between tests. The clock is fixed for the whole
 * run, so numbers built from today's date stay the same.
 */
#include "app/core/preferences_store.h"
#include "app/receipts/tax_invoice_document.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>
#include <QtTest>

using app::A4InvoicePageData;
using app::TaxInvoiceDocument;

namespace {

// One unit per item at the same price, so an expected sum is simply the count times the price
// until a test changes an item.
Json itemsOf(int count, double price = 10)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({{"product_name", "รายการ " + std::to_string(i + 1)}, {"quantity", 1}, {"price", price}});
    return items;
}

// The buyer stays blank, as the figures and seller texts are checked without one. With no seller
// given, values can come only from the receipt or from defaults.
TaxInvoiceDocument documentOf(Json receipt, Json seller = Json::object())
{
    return TaxInvoiceDocument(std::move(receipt), std::move(seller), app::BuyerTaxInfo());
}

} // namespace

class TestTaxInvoiceDocument : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        // Stands in for the present time: a receipt without a date gets 250305 in its invoice
        // number.
        TaxInvoiceDocument::clock = [] { return QDateTime(QDate(2025, 3, 5), QTime(14, 30)); };
    }

    // A full page takes 10 rows, but the last page at most 7. With more than 14 items left, a page
    // of 10 is taken; 8 to 14 left are split over two pages. So 34 gives 10, 10, and then 14 as 7
    // and 7.
    void itemsArePagedTenAtMostWithTheLastPagesBalanced_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QList<int>>("rows");
        // A sale without items still gets one page, with no rows on it.
        QTest::newRow("0") << 0 << QList<int>{0};
        QTest::newRow("7") << 7 << QList<int>{7};
        // One item more than a last page holds: two even pages, rather than 7 and a lone row.
        QTest::newRow("8") << 8 << QList<int>{4, 4};
        QTest::newRow("14") << 14 << QList<int>{7, 7};
        // The first count over 14, so a full page is taken before the rest.
        QTest::newRow("15") << 15 << QList<int>{10, 5};
        QTest::newRow("17") << 17 << QList<int>{10, 7};
        QTest::newRow("18") << 18 << QList<int>{10, 4, 4};
        QTest::newRow("25") << 25 << QList<int>{10, 10, 5};
        QTest::newRow("34") << 34 << QList<int>{10, 10, 7, 7};
    }

    void itemsArePagedTenAtMostWithTheLastPagesBalanced()
    {
        QFETCH(int, items);
        QFETCH(QList<int>, rows);
        const Json list = itemsOf(items);
        const QList<A4InvoicePageData> pages = TaxInvoiceDocument::paginate(QList<Json>(list.begin(), list.end()));
        QList<int> got;
        // Row numbers start at 1 and run on across pages, so each page must start where the rows
        // before it ended.
        int expectedStart = 1;
        for (const A4InvoicePageData &page : pages) {
            got << int(page.items.size());
            QCOMPARE(page.startNo, expectedStart);
            QCOMPARE(page.totalPages, int(rows.size()));
            QCOMPARE(page.isLastPage, page.pageIndex == rows.size() - 1);
            expectedStart += int(page.items.size());
        }
        QCOMPARE(got, rows);
    }

    void theCarriedForwardSumIsTheRowAmountsSoFar()
    {
        Json items = itemsOf(15, 20);
        items[0]["discount"] = 5; // line discounts come off the row
        items[12]["quantity"] = 3;
        const QList<A4InvoicePageData> pages = TaxInvoiceDocument::paginate(QList<Json>(items.begin(), items.end()));
        // Ten rows at 20 less the discount of 5: 200 - 5 = 195. The page's own rows are part of
        // its sum.
        QCOMPARE(pages[0].runningSubtotal, 195.0);
        // The second page adds its rows to the first page's sum. Its five items give 100, and the
        // item at index 12 has two units more, so 195 + 100 + 40 = 335.
        QCOMPARE(pages[1].runningSubtotal, 195.0 + 5 * 20 + 2 * 20);
        QCOMPARE(pages[1].startNo, 11);
    }

    void theInvoiceNumberComesFromTheSalesOwnNumberOrItsDateAndId_data()
    {
        QTest::addColumn<QByteArray>("receipt");
        QTest::addColumn<QString>("number");
        // The "#" is dropped, the letters become capitals and "INV-" goes in front.
        QTest::newRow("bill_no #a12") << QByteArray("{\"bill_no\":\"#a12\"}") << "INV-A12";
        // A number that already starts with INV does not get the prefix a second time.
        QTest::newRow("INV kept") << QByteArray("{\"bill_no\":\"INV42\"}") << "INV42";
        QTest::newRow("12 characters used") << QByteArray("{\"bill_no\":\"ABCDEFGHIJKL\"}") << "INV-ABCDEFGHIJKL";
        // With 13 characters the bill number is over the limit of 12, so the number is made from
        // the sale's date and the last four characters of the order id, in capitals.
        QTest::newRow("13 characters skipped")
            << QByteArray("{\"bill_no\":\"ABCDEFGHIJKLM\",\"created_at\":\"2025-03-05T03:00:00Z\",\"order_id\":\"x-9c1e\"}")
            << "INV-250305-9C1E";
        // Being passed over does not lead straight to the date: the queue number is still tried
        // first.
        QTest::newRow("inv-5 skipped") << QByteArray("{\"receipt_no\":\"inv-5\",\"queue_no\":\"Q7\"}") << "INV-Q7";
        // With no characters to take from the id, the last part is 0001.
        QTest::newRow("empty order id") << QByteArray("{\"created_at\":\"2025-03-05T03:00:00Z\",\"order_id\":\"\"}")
                                        << "INV-250305-0001";
        // An id shorter than four characters is used whole, without padding.
        QTest::newRow("short id") << QByteArray("{\"created_at\":\"2025-03-05T03:00:00Z\",\"order_id\":\"ab\"}")
                                  << "INV-250305-AB";
        // The date comes from the clock set in initTestCase(), and "id" serves when there is no
        // order_id; its last four characters are used.
        QTest::newRow("no date: today") << QByteArray("{\"id\":\"1234-5678\"}") << "INV-250305-5678";
    }

    void theInvoiceNumberComesFromTheSalesOwnNumberOrItsDateAndId()
    {
        QFETCH(QByteArray, receipt);
        QFETCH(QString, number);
        QCOMPARE(TaxInvoiceDocument::derivedInvoiceNo(Json::parse(receipt.toStdString())), number);
    }

    void amountsFollowTheSaleAndItsItems_data()
    {
        QTest::addColumn<QByteArray>("receipt");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        // The items come to 100.005, close enough to the stated 100 for the stated figure to be
        // kept.
        QTest::newRow("stated subtotal near the items")
            << QByteArray("{\"subtotal\":100,\"total_amount\":100,\"items\":[{\"price\":100.005,\"quantity\":1}]}") << 100.0
            << 0.0 << 100.0;
        // Two at 45 make 90, too far from the stated 100, so the subtotal follows the items.
        QTest::newRow("items win over a far subtotal")
            << QByteArray("{\"subtotal\":100,\"total_amount\":90,\"items\":[{\"price\":45,\"quantity\":2}]}") << 90.0 << 0.0
            << 90.0;
        // A discount stored as a negative number is still an amount to take off: 120 - 20 = 100.
        QTest::newRow("no total: subtotal less discount")
            << QByteArray("{\"total_discount\":-20,\"items\":[{\"price\":60,\"quantity\":2}]}") << 120.0 << 20.0 << 100.0;
        // "abc" is no number, so the next key is read, and a number written as text is accepted
        // there. The subtotal stays 0 and is not guessed from the total.
        QTest::newRow("unreadable total passes on")
            << QByteArray("{\"total_amount\":\"abc\",\"total\":\"75\",\"items\":[]}") << 0.0 << 0.0 << 75.0;
    }

    void amountsFollowTheSaleAndItsItems()
    {
        QFETCH(QByteArray, receipt);
        QFETCH(double, subtotal);
        QFETCH(double, discount);
        QFETCH(double, total);
        const TaxInvoiceDocument document = documentOf(Json::parse(receipt.toStdString()));
        QCOMPARE(document.subtotal(), subtotal);
        QCOMPARE(document.discount(), discount);
        QCOMPARE(document.total(), total);
    }

    void vatFollowsTheSalesOwnRateAndMode()
    {
        // The sale's own figures are shown as they are, labelled with its rate.
        auto stated = documentOf(Json::parse(
                                     "{\"total_amount\":107,\"vat_rate\":7,\"vat_mode\":\"included\",\"vat_amount\":7,\"subtotal_before_vat\":100}"))
                          .vat();
        QVERIFY(stated.shown);
        QCOMPARE(stated.amount, 7.0);
        QCOMPARE(stated.beforeVat, 100.0);
        QCOMPARE(stated.label, QStringLiteral("ภาษีมูลค่าเพิ่ม 7% (VAT 7%):"));

        // Another rate is computed and labelled as that rate, not as 7 %.
        auto tenPercent = documentOf(Json::parse("{\"total_amount\":110,\"vat_rate\":10,\"vat_mode\":\"excluded\"}")).vat();
        QVERIFY(tenPercent.shown);
        // Even in "excluded" mode the total already has the VAT in it: 110 * 10 / 110 = 10, which
        // leaves 100 before VAT.
        QCOMPARE(tenPercent.amount, 10.0);
        QCOMPARE(tenPercent.beforeVat, 100.0);
        QCOMPARE(tenPercent.label, QStringLiteral("ภาษีมูลค่าเพิ่ม 10% (VAT 10%):"));

        // A sale that says it had no VAT has no VAT line and nothing taken out of its total.
        for (const char *receipt : {"{\"total_amount\":100,\"vat_rate\":0,\"vat_mode\":\"none\"}",
                                    "{\"total_amount\":100,\"vat_rate\":0}", "{\"total_amount\":100,\"vat_mode\":\"off\"}"}) {
            // A zero rate with a mode, a zero rate alone and a mode alone are each enough to say
            // there was no VAT.
            auto none = documentOf(Json::parse(receipt)).vat();
            // The receipt is the failure message, so that it is clear which of the three broke.
            QVERIFY2(!none.shown, receipt);
            QCOMPARE(none.amount, 0.0);
            QCOMPARE(none.beforeVat, 100.0);
        }
    }

    // Every figure of the invoice adds up to what was charged: rows to the subtotal less discounts, and
    // that (with VAT added on top, and the cash rounding) to the grand total. A sale naming no rate takes
    // the store's setting of its day when known, else 7 % included from a store with a tax id, else none
    // (the thermal receipt reads it by the same rule).
    void invoiceSumsAddUpToTheCharge_data()
    {
        QTest::addColumn<QByteArray>("receipt");
        QTest::addColumn<QByteArray>("seller");
        QTest::addColumn<QList<double>>("expected"); // subtotal, discount, VAT (-1: no VAT line), rounding, total
        const QByteArray noSeller("{}");
        // The outer braces are left out so that each row can put its own fields in front. The
        // topping is charged on top of the price: 40 + 10 = 50.
        const QByteArray tea(R"("items":[{"product_name":"ชาไทย","quantity":1,"price":40,
                                "toppings_snapshot":[{"name":"ไข่มุก","qty":1,"price":10}]}])");
        // The stated 3.27 is kept as it is; working it out would give 50 * 7 / 107 = 3.271...,
        // which the test's tolerance tells apart.
        QTest::newRow("topping, stated VAT")
            << (R"({"total_amount":50,"vat_rate":7,"vat_mode":"included","vat_amount":3.27,"subtotal_before_vat":46.73,)" + tea + "}")
            << noSeller << QList<double>{50, 0, 3.27, 0, 50};
        // The subtotal uses the original price with the topping, 2 * (45 + 10) = 110. The discount
        // of 5 counts for each unit, so 10 comes off and 100 is left.
        QTest::newRow("promotion price with a topping")
            << QByteArray(R"({"total_amount":100,"vat_rate":0,"vat_mode":"none","items":[{"product_name":"ชาไทย","quantity":2,
                "price":40,"original_price":45,"discount":5,"toppings":[{"name":"ไข่มุก","qty":1,"price":10}]}]})")
            << noSeller << QList<double>{110, 10, -1, 0, 100};
        // The rounding is what remains between the printed figures: 48.50 - 45.10 - 3.16 = 0.24.
        // Taken from the unrounded VAT it would be 0.243, and the printed lines would not add up.
        QTest::newRow("VAT on top, cash rounded up")
            << QByteArray(R"({"total_amount":48.5,"vat_rate":7,"vat_mode":"excluded","vat_amount":3.157,"subtotal_before_vat":45.1,
                "items":[{"product_name":"ข้าว","quantity":1,"price":45.1}]})")
            << noSeller << QList<double>{45.1, 0, 3.157, 0.24, 48.5};
        const QByteArray taxId(R"({"tax_id":"0105555000001"})");
        // The tax id alone is what brings in the 7 % here: the same sale without one, in the next
        // row, has no VAT line.
        QTest::newRow("no rate, a tax id: 7/107") << (R"({"total_amount":50,)" + tea + "}") << taxId
                                                  << QList<double>{50, 0, 50.0 * 7 / 107, 0, 50};
        QTest::newRow("no rate, no tax id: no VAT") << (R"({"total_amount":50,)" + tea + "}") << noSeller
                                                    << QList<double>{50, 0, -1, 0, 50};
        // An amount of VAT on the sale shows that there was VAT, so it is used as stated even
        // though the store has no tax id.
        QTest::newRow("no rate, the sale's vat_amount: 7 %") << (R"({"total_amount":50,"vat_amount":3.27,)" + tea + "}")
                                                             << noSeller << QList<double>{50, 0, 3.27, 0, 50};
        // The setting dates from January and the sale from March, so it applies: 10 % of 50 goes
        // on top, making 55.
        QTest::newRow("no rate: the store's setting of the day")
            << (R"({"total_amount":55,"created_at":"2025-03-05T10:00:00Z",)" + tea + "}")
            << QByteArray(R"({"vat":10,"vat_mode":"excluded","vat_updated_at":"2025-01-01T00:00:00Z"})")
            << QList<double>{50, 0, 5, 0, 55};
        // A known setting of 0 settles the matter: there is no VAT line.
        QTest::newRow("no rate: the store's VAT off that day")
            << (R"({"total_amount":50,"created_at":"2025-03-05T10:00:00Z",)" + tea + "}")
            << QByteArray(R"({"vat":0,"vat_updated_at":"2025-01-01T00:00:00Z"})") << QList<double>{50, 0, -1, 0, 50};
        // The setting was changed the day after the sale, so its 0 says nothing about the sale's
        // day and the tax id decides: 50 * 7 / 107.
        QTest::newRow("no rate: settings changed since, so 7/107")
            << (R"({"total_amount":50,"created_at":"2025-03-05T10:00:00Z",)" + tea + "}")
            << QByteArray(R"({"vat":0,"vat_updated_at":"2025-03-06T00:00:00Z","tax_id":"0105555000001"})")
            << QList<double>{50, 0, 50.0 * 7 / 107, 0, 50};
        // Without vat_updated_at there is no telling whether the 0 held at the time of the sale,
        // so it is passed over in the same way.
        QTest::newRow("no rate: settings without a date, so 7/107")
            << (R"({"total_amount":50,)" + tea + "}") << QByteArray(R"({"vat":0,"tax_id":"0105555000001"})")
            << QList<double>{50, 0, 50.0 * 7 / 107, 0, 50};
        QTest::newRow("rate 0: no VAT") << (R"({"total_amount":50,"vat_rate":0,)" + tea + "}") << noSeller
                                        << QList<double>{50, 0, -1, 0, 50};
    }
    void invoiceSumsAddUpToTheCharge()
    {
        QFETCH(QByteArray, receipt);
        QFETCH(QByteArray, seller);
        QFETCH(QList<double>, expected);
        const TaxInvoiceDocument document = documentOf(Json::parse(receipt.toStdString()), Json::parse(seller.toStdString()));
        const app::InvoiceVat vat = document.vat();
        // The -1 keeps a missing VAT line apart from a line that shows 0. The order must match
        // that of the expected column.
        const QList<double> actual{document.subtotal(), document.discount(), vat.shown ? vat.amount : -1, document.rounding(),
                                   document.total()};
        // The tolerance is far below a satang, so a figure rounded too early fails here even if it
        // would print the same.
        for (int i = 0; i < actual.size(); ++i)
            QVERIFY2(qAbs(actual[i] - expected[i]) < 1e-9,
                     qPrintable(QStringLiteral("figure %1: %2 != %3").arg(i).arg(actual[i]).arg(expected[i])));
        // As printed, to the satang.
        auto cents = [](double amount) { return std::round(amount * 100); };
        // Each row is rounded before it is added, as someone adding up the printed rows would do.
        // The sums are then whole satang, which a double holds exactly, so they can be compared
        // without a tolerance.
        double rows = 0;
        for (const Json &item : document.items())
            rows += cents(TaxInvoiceDocument::rowAmount(item));
        // The row amounts already have their discounts taken off. In the promotion row that is
        // 10000 = 11000 - 1000.
        QCOMPARE(rows, cents(document.subtotal()) - cents(document.discount()));
        // VAT is added only when it comes on top; included VAT is already inside the rows and
        // would count twice. For the rounded-up cash sale: 4510 + 316 + 24 = 4850.
        QCOMPARE(rows + (vat.excluded ? cents(vat.amount) : 0) + cents(document.rounding()), cents(document.total()));
    }

    void quantitiesShowWholeOrWithOneDecimal_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << 2.0 << "2";
        QTest::newRow("1.5") << 1.5 << "1.5";
        // The second decimal is rounded, not cut off, which would give 2.2.
        QTest::newRow("2.26") << 2.26 << "2.3";
    }

    void quantitiesShowWholeOrWithOneDecimal()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(TaxInvoiceDocument::formatQuantity(quantity), text);
    }

    void itemValuesReadTheirKeysInOrder()
    {
        // An empty name does not count as one, so the next key is read.
        QCOMPARE(TaxInvoiceDocument::itemName(Json::parse("{\"name\":\"\",\"title\":\"ชาไทย\"}")), QStringLiteral("ชาไทย"));
        // An item with no name at all still gets a general word to print.
        QCOMPARE(TaxInvoiceDocument::itemName(Json::object()), QStringLiteral("รายการ"));
        // A present first key that does not read gives the default, not the second key.
        QCOMPARE(TaxInvoiceDocument::itemQuantity(Json::parse("{\"quantity\":\"x\",\"qty\":5}")), 1.0);
        // A null first key counts as missing, unlike one that cannot be read, so the second key is
        // used; its text is read as a number.
        QCOMPARE(TaxInvoiceDocument::itemQuantity(Json::parse("{\"quantity\":null,\"qty\":\"2.5\"}")), 2.5);
        QCOMPARE(TaxInvoiceDocument::itemUnitPrice(Json::parse("{\"unit_price\":\"45\"}")), 45.0);
        // An "items" key that holds something other than a list still hides order_items, so the
        // document has no items.
        const auto items = documentOf(Json::parse("{\"items\":\"not a list\",\"order_items\":[{\"name\":\"a\"}]}")).items();
        QVERIFY(items.isEmpty());
        // Entries that are not objects are left out, and the one between them is kept.
        QCOMPARE(documentOf(Json::parse("{\"order_items\":[1,{\"name\":\"a\"},\"b\"]}")).items().size(), 1);
    }

    void sellerFieldsAndLabels()
    {
        // The receipt has a store name and phone of its own, which serve while the seller JSON
        // does not give them.
        const Json receipt = Json::parse("{\"brand_name\":\"ร้านจากใบเสร็จ\",\"phone\":\"021111111\",\"payment_method\":\"promptpay\"}");
        const TaxInvoiceDocument bare = documentOf(receipt);
        QCOMPARE(bare.sellerNameTh(), QStringLiteral("ร้านจากใบเสร็จ"));
        QCOMPARE(bare.sellerBranch(), QStringLiteral("สำนักงานใหญ่ (Head Office)"));
        // Without an address the phone stands alone, with no spaces in front.
        QCOMPARE(bare.sellerAddress(), QStringLiteral("โทร. 021111111"));
        QCOMPARE(bare.paymentMethodLabel(), QStringLiteral("พร้อมเพย์ (PromptPay QR)"));
        // A payment method without a label of its own is shown in capitals instead of being left
        // out.
        QCOMPARE(documentOf(Json::parse("{\"payment_method\":\"voucher\"}")).paymentMethodLabel(), QStringLiteral("VOUCHER"));

        const TaxInvoiceDocument branch = documentOf(
            receipt, Json::parse("{\"company_name\":\"บริษัท บ้านสวน จำกัด\",\"branch_type\":\"branch\",\"address\":\"99/1 สุขุมวิท\",\"phone\":\"029999999\"}"));
        QCOMPARE(branch.sellerNameTh(), QStringLiteral("บริษัท บ้านสวน จำกัด"));
        // A branch that gives no number is shown as 00001, since 00000 stands for the head office.
        QCOMPARE(branch.sellerBranch(), QStringLiteral("สาขาที่ 00001 (Branch No. 00001)"));
        // The seller's own phone wins over the one on the receipt, and two spaces part it from the
        // address.
        QCOMPARE(branch.sellerAddress(), QStringLiteral("99/1 สุขุมวิท  โทร. 029999999"));
        QCOMPARE(documentOf(receipt, Json::parse("{\"branch_type\":\"Head\"}")).sellerBranch(),
                 QStringLiteral("สำนักงานใหญ่ (Head Office)"));
        // A store name key present with empty text ends the chain with an empty name.
        QCOMPARE(documentOf(receipt, Json::parse("{\"name\":\"\"}")).sellerNameTh(), QString());
        // With no name key in either JSON, the default word for a shop is used, unlike the empty
        // name above.
        QCOMPARE(documentOf(Json::object()).sellerNameTh(), QStringLiteral("ร้านค้า"));
    }

    // The store's VAT setting from its cached settings counts for sales after the settings last changed;
    // the signed-in profile's own time does not date the store's setting.
    void theStoresVatSettingIsDatedByItsSettings()
    {
        app::PreferencesStore &prefs = app::PreferencesStore::instance();
        // This date lies before all the sales below. If it dated the store's setting, the undated
        // case at the end would give 5 instead of 7/107.
        prefs.setString(QStringLiteral("cached_profile_b2"), QStringLiteral("{\"updated_at\":\"2020-01-01T00:00:00Z\"}"));
        const Json tea = Json::parse(R"({"total_amount":55,"items":[{"product_name":"ชา","quantity":1,"price":50}]})");
        // The seller is loaded again on each call, so settings written between two calls take
        // effect, and each call works on its own copy of the sale.
        auto vatOfSaleOn = [&](const char *day) {
            Json receipt = tea;
            receipt["created_at"] = day;
            return documentOf(receipt, testing::await(app::loadTaxInvoiceSeller(QStringLiteral("b2")))).vat();
        };
        prefs.setString(QStringLiteral("cached_brand_settings_b2"),
                        QStringLiteral("{\"updated_at\":\"2025-02-01T00:00:00Z\",\"config\":{\"vat\":10,\"vat_mode\":\"excluded\",\"tax_id\":\"0105555000001\"}}"));
        // The setting of 1 February holds for this sale in March: 55 * 10 / 110 = 5.
        QCOMPARE(vatOfSaleOn("2025-03-05T10:00:00Z").amount, 5.0);
        QCOMPARE(vatOfSaleOn("2025-01-05T10:00:00Z").amount, 55.0 * 7 / 107); // before the change: unknown
        prefs.setString(QStringLiteral("cached_brand_settings_b2"), QStringLiteral("{\"config\":{\"vat\":10,\"tax_id\":\"0105555000001\"}}"));
        QCOMPARE(vatOfSaleOn("2025-03-05T10:00:00Z").amount, 55.0 * 7 / 107); // undated: unknown
    }

    void theSignedInUsersPhoneIsNotTheStoresPhone()
    {
        app::PreferencesStore &prefs = app::PreferencesStore::instance();
        // The profile holds a phone and a brand name that must not reach the invoice; the cached
        // settings below give the store's real name and no phone.
        prefs.setString(QStringLiteral("cached_profile_b1"),
                        QStringLiteral("{\"full_name\":\"สมชาย\",\"phone\":\"0812345678\",\"current_brand\":{\"name\":\"x\"}}"));
        prefs.setString(QStringLiteral("cached_brand_settings_b1"),
                        QStringLiteral("{\"name\":\"บ้านสวนคาเฟ่\",\"config\":{\"tax_id\":\"0105551234567\"}}"));
        // The address has a preferences key of its own, and the spaces around it are trimmed.
        prefs.setString(QStringLiteral("brand_address_b1"), QStringLiteral("  99/1 ถนนสุขุมวิท "));
        const Json seller = testing::await(app::loadTaxInvoiceSeller(QStringLiteral("b1")));
        const TaxInvoiceDocument document = documentOf(Json::object(), seller);
        QCOMPARE(document.sellerNameTh(), QStringLiteral("บ้านสวนคาเฟ่"));
        QCOMPARE(document.sellerTaxId(), QStringLiteral("0105551234567"));
        // The whole text is compared, so the user's phone added after the address would fail here.
        QCOMPARE(document.sellerAddress(), QStringLiteral("99/1 ถนนสุขุมวิท"));
    }

    void exportNamesStayConfined()
    {
        // A slash would split the name into a folder and a file, so it becomes an underscore;
        // letters, digits and hyphens stay.
        QCOMPARE(TaxInvoiceDocument::fileNumber(QStringLiteral("INV-A/12")), QStringLiteral("INV-A_12"));
        // Each unwanted character is replaced by one underscore, dots included, so no step to a
        // parent folder is left. The four dots, one slash and two backslashes before the x make
        // seven.
        QCOMPARE(TaxInvoiceDocument::fileNumber(QStringLiteral("../..\\\\x:y")), QStringLiteral("_______x_y"));
    }
};

// Runs without a GUI: these tests use JSON, dates and preferences, but no widgets.
PLATTERA_TEST_GUILESS_MAIN(TestTaxInvoiceDocument)
#include "tst_tax_invoice_document.moc"
