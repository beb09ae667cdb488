// Reading receipt maps: alias keys, detection of the document kind, items and reconciled totals.
#include "print_test_env.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PrinterService;
using printing_test::json;

// Most tests pass a small JSON map straight to one PrinterService helper, so a failure points at
// one reading rule rather than at a whole printed receipt.
class TestReceiptData : public QObject {
    Q_OBJECT
    printing_test::Environment _env;

private slots:
    // Qt Test calls this before each test function and, in the data-driven ones, before each row,
    // so rows do not depend on their order.
    void init() { _env.reset(); }

    void readersSkipEmptyAliases()
    {
        // Keys a, b and c are three forms of empty: a JSON null, the word null in mixed case with
        // blanks around it, and blanks alone.
        const Json map = json(R"({"a": null, "b": "  NuLL ", "c": "   ", "d": " ok ", "n": 0, "t": "1,234.50",
                                  "x": "abc", "flag": "true", "one": 1})");
        // All three empty forms are passed over, and the text found is trimmed from " ok " to
        // "ok".
        QCOMPARE(PrinterService::_firstText(map, {"a", "b", "c", "d"}), QStringLiteral("ok"));
        // The fallback comes back as given, with its blanks, unlike a text read from the map.
        QCOMPARE(PrinterService::_firstText(map, {"a", "b"}, QStringLiteral(" fb ")), QStringLiteral(" fb "));
        // A number is turned into text, and 0 is not taken for empty.
        QCOMPARE(PrinterService::_firstText(map, {"n"}), QStringLiteral("0"));
        // "abc" is no number and is skipped; "1,234.50" is read without its comma, so the search
        // ends there and never reaches n.
        QCOMPARE(PrinterService::_firstDouble(map, {"x", "t", "n"}), 1234.5);
        // A zero is a value: it does not fall through to the next key.
        QCOMPARE(PrinterService::_firstDouble(map, {"a", "n", "t"}), 0.0);
        // With no readable number under the keys, the result is 0.0, which a caller cannot tell
        // from a stored zero.
        QCOMPARE(PrinterService::_firstDouble(map, {"x", "b"}), 0.0);
        // Only the boolean true is a flag.
        QVERIFY(!PrinterService::_firstFlag(map, {"flag", "one"}));
        // A false does not end the search: the true under the later key still counts.
        QVERIFY(PrinterService::_firstFlag(json(R"({"a": false, "b": true})"), {"a", "b"}));
    }

    // The rows fix the order of the keys (quantity, then qty, then amount) and the result of 1
    // when none gives a whole number.
    void quantity_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint64>("qty");
        // A JSON real is cut towards zero, so 2.7 gives 2 and, in the next row, -2.7 gives -2
        // rather than -3.
        QTest::newRow("real 2.7 is cut") << R"({"quantity": 2.7})" << qint64(2);
        QTest::newRow("negative real") << R"({"quantity": -2.7})" << qint64(-2);
        // Text follows a stricter rule than a real: "2.5" is not cut to 2 but passed over, so qty
        // decides.
        QTest::newRow("text 2.5 is skipped") << R"({"quantity": "2.5", "qty": 4})" << qint64(4);
        QTest::newRow("text 2.5 alone") << R"({"quantity": "2.5"})" << qint64(1);
        QTest::newRow("whole text") << R"({"qty": " 3 "})" << qint64(3);
        QTest::newRow("amount last") << R"({"quantity": null, "amount": 5})" << qint64(5);
        // If true were read as 1, the result would be 1 and not the 2 from qty.
        QTest::newRow("flag is no number") << R"({"quantity": true, "qty": 2})" << qint64(2);
        QTest::newRow("none") << R"({})" << qint64(1);
    }
    void quantity()
    {
        QFETCH(QString, item);
        QFETCH(qint64, qty);
        QCOMPARE(PrinterService::_firstInt(Json::parse(item.toStdString())), qty);
    }

    // Kitchen ticket and cancelled are separate answers about the same map, so both are checked in
    // each row. The kitchen answer looks at the marker first, then the type, then signs of
    // payment.
    void documentKind_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<bool>("cancelled");
        // A map that says nothing about its kind or payment counts as a kitchen ticket.
        QTest::newRow("no type, no payment") << R"({"items": []})" << true << false;
        QTest::newRow("type receipt") << R"({"receipt_type": "Receipt"})" << false << false;
        QTest::newRow("type sale") << R"({"type": "sale"})" << false << false;
        QTest::newRow("type order beats payment") << R"({"type": "order", "payment_method": "CASH"})" << true << false;
        QTest::newRow("type kitchen") << R"({"receiptType": "KITCHEN", "paymentMethod": "CASH"})" << true << false;
        QTest::newRow("marker beats type") << R"({"isKitchenTicket": true, "receipt_type": "sale"})" << true << false;
        // The text marker is ignored, so the payment method decides and makes this a receipt.
        QTest::newRow("marker as text does not count")
            << R"({"is_kitchen_ticket": "true", "payment_method": "CASH"})" << false << false;
        QTest::newRow("payment method") << R"({"payment_method": "CASH"})" << false << false;
        // A change of 0 is still a value and so a sign of payment; an exact cash payment must not
        // become a kitchen ticket.
        QTest::newRow("change of 0") << R"({"change_amount": 0})" << false << false;
        // The word null and a blank are empty values, so having the payment keys in the map is not
        // enough.
        QTest::newRow("payment null text") << R"({"payment_method": "null", "receivedAmount": " "})" << true << false;
        QTest::newRow("payment request") << R"({"receipt_type": "payment_request", "payment_method": "PROMPTPAY"})"
                                         << false << false;
        QTest::newRow("cancelled marker") << R"({"payment_method": "CASH", "is_cancelled": true})" << false << true;
        QTest::newRow("status voided") << R"({"payment_method": "CASH", "orderStatus": "VOIDED"})" << false << true;
        // The blank status is passed over and order_status is read. With no payment the map is a
        // kitchen ticket as well as cancelled.
        QTest::newRow("status void after blank") << R"({"status": "", "order_status": "void"})" << true << true;
        // The method "void" does double work: it marks the receipt cancelled and still counts as a
        // payment, so this is no kitchen ticket.
        QTest::newRow("method void") << R"({"payment_method": "void"})" << false << true;
        QTest::newRow("method cancelled") << R"({"paymentMethod": "Cancelled"})" << false << true;
        QTest::newRow("marker 1 is no flag") << R"({"payment_method": "CASH", "isCancelled": 1})" << false << false;
        QTest::newRow("status paid") << R"({"payment_method": "CASH", "status": "paid"})" << false << false;
    }
    void documentKind()
    {
        QFETCH(QString, map);
        QFETCH(bool, kitchen);
        QFETCH(bool, cancelled);
        const Json receipt = Json::parse(map.toStdString());
        QCOMPARE(PrinterService::_isKitchenTicket(receipt), kitchen);
        QCOMPARE(PrinterService::_isReceiptCancelled(receipt), cancelled);
    }

    // Cancelled items are listed only when the receipt is cancelled and no live item is left. The
    // steps below change one map to go through the combinations, so their order matters.
    void itemsFollowTheReceiptsCancellation()
    {
        // B, C and D are cancelled in three ways: by status, by flag and by a cancellation date. E
        // has a status that does not cancel, and the bare 5 is not a map, so it is dropped.
        const char *items = R"([{"name": "A"}, {"name": "B", "status": "Cancelled"}, {"name": "C", "isCancelled": true},
                                {"name": "D", "cancelled_at": "2024-01-01"}, {"name": "E", "item_status": "active"}, 5])";
        auto names = [](const Json &map) {
            QStringList list;
            for (const auto &item : PrinterService::_items(map))
                list << item.name;
            return list.join(QLatin1Char(','));
        };
        Json receipt = {{"payment_method", "CASH"}, {"items", Json::parse(items)}};
        QCOMPARE(names(receipt), QStringLiteral("A,E"));
        receipt["is_cancelled"] = true;
        // Cancelling the receipt changes nothing here, because A and E are still live.
        QCOMPARE(names(receipt), QStringLiteral("A,E"));
        // A fully voided bill still lists what it voided.
        receipt["items"] = Json::parse(R"([{"name": "B", "status": "void"}, {"name": "C", "cancelled_at": "x"}])");
        QCOMPARE(names(receipt), QStringLiteral("B,C"));
        // The same two voided items disappear once the receipt itself is no longer cancelled.
        receipt.erase("is_cancelled");
        QCOMPARE(names(receipt), QString());

        // order_items when items is missing or null; items given as JSON text print nothing.
        QCOMPARE(names(json(R"({"items": null, "order_items": [{"title": "T"}]})")), QStringLiteral("T"));
        Json textItems = json(R"({"order_items": [{"name": "X"}]})");
        // The text is a value, not null, so it blocks the fallback: neither A from the text nor X
        // from order_items is listed.
        textItems["items"] = json(R"([{"name": "A"}])").dump();
        QCOMPARE(names(textItems), QString());
    }

    void itemFieldsAndDiscounts()
    {
        // Each item isolates one rule. Regular has a stated discount of 1 but an original price of
        // 55, so (55 - 40) x 2 = 30 is expected. Stated has a saving of 9 in its promotion, yet
        // keeps its -3, sign included.
        Json receipt = json(R"({"items": [
            {"productName": " Latte ", "qty": 2, "unitPrice": "45", "size": "Special", "notes": "[a:x|y] hot"},
            {"name": "Promo", "qty": 3, "price": 40, "total_price": 120},
            {"name": "Regular", "qty": 2, "price": 40, "total_price": 80, "discount": 1, "original_price": 55},
            {"name": "Stated", "qty": 1, "price": 40, "total_price": 40, "discount": -3,
             "promotion_snapshot": {"saved_amount": 9}},
            {"qty": 1, "toppings_snapshot": [], "toppings": [{"name": "ignored"}]}
        ]})");
        // Toppings and promotions may come as JSON text.
        receipt["items"][0]["toppings"] = json(R"([{"name": "Pearl", "qty": 1, "price": 10}, 3])").dump();
        // The two promotion figures disagree on purpose: the saving gives 5 x 3 = 15 and the base
        // price gives 30. The check below expects 30.
        receipt["items"][1]["promotion_snapshot"] = json(R"({"savedAmount": 5, "basePrice": 50})").dump();
        const auto items = PrinterService::_items(receipt);
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0].name, QStringLiteral("Latte"));
        // Here that is 2 x (45 + 10) = 110, with the price of 45 read from text.
        QCOMPARE(items[0].lineTotal, 110.0); // qty x (unit price + toppings) when no line total
        QCOMPARE(items[0].variant, QStringLiteral("Special"));
        // Only the part after the colon is kept from "a:x", while "y" has no colon and stays
        // whole.
        QCOMPARE(items[0].note.options, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        QCOMPARE(items[0].note.text, QStringLiteral("hot"));
        QCOMPARE(items[0].toppings.size(), 1); // JSON text decoded, non-maps dropped
        // A promotion's per-unit saving times the quantity, and its regular price gives (50 - 40) x 3.
        QCOMPARE(items[1].discount, 30.0);
        // A regular price above the unit price wins over a stated discount.
        QCOMPARE(items[2].discount, 30.0);
        // A stated discount stays when the promotion has no regular price.
        QCOMPARE(items[3].discount, -3.0);
        // An item without a name gets a general Thai word for an item instead of an empty line.
        QCOMPARE(items[4].name, QStringLiteral("รายการ"));
        QVERIFY(items[4].toppings.isEmpty()); // toppings_snapshot is not null, so it is used
    }

    void totals_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<bool>("storeTaxId");
        QTest::addColumn<QList<double>>("expected"); // subtotal, discount, total, before VAT, rate, VAT
        QTest::addColumn<QString>("mode");
        // The line comes to 2 x 50 = 100 after its discount, so the 10 is added back for a
        // subtotal of 110 and taken off again for the total of 100.
        const char *items = R"("items": [{"qty": 2, "price": 50, "discount": 10}])"; // gross 110, discounts 10
        QTest::newRow("from items") << QStringLiteral("{%1}").arg(items) << false
                                    << QList<double>{110, 10, 100, 100, 0, 0} << "none";
        // A stated subtotal this far from the sum of the items is dropped in favour of that sum.
        QTest::newRow("stated subtotal off by 0.02") << QStringLiteral(R"({%1, "subtotal": 110.02})").arg(items) << false
                                                     << QList<double>{110, 10, 100, 100, 0, 0} << "none";
        // A difference of 0.005 is within the tolerance, so the stated figure is kept unrounded
        // and carries into the total: 110.005 - 10 = 100.005.
        QTest::newRow("stated subtotal off by 0.005") << QStringLiteral(R"({%1, "subtotal": 110.005})").arg(items)
                                                      << false << QList<double>{110.005, 10, 100.005, 100.005, 0, 0} << "none";
        // With no items to compare against, the stated subtotal stands. The discount counts by its
        // size, so -5 gives 80 - 5 = 75, not 85.
        QTest::newRow("no items keeps subtotal") << R"({"subTotal": 80, "discount": -5})" << false
                                                 << QList<double>{80, 5, 75, 75, 0, 0} << "none";
        // A stated total does not fill in the subtotal, which stays 0.
        QTest::newRow("total text with separators") << R"({"total_amount": "1,234.50"})" << false
                                                    << QList<double>{0, 0, 1234.5, 1234.5, 0, 0} << "none";
        // A tax id alone brings in the 7% rate. The VAT is taken out of the total: 107 x 7 / 107 =
        // 7, which leaves 100 before VAT.
        QTest::newRow("store tax id gives 7% included")
            << R"({"total_amount": 107})" << true << QList<double>{0, 0, 107, 100, 7, 7} << "included";
        QTest::newRow("map tax id gives 7%") << R"({"total_amount": 107, "taxId": "123"})" << false
                                             << QList<double>{0, 0, 107, 100, 7, 7} << "included";
        // Given figures are not made to agree: 99 + 6 is 105, not 107, and both are kept. Only the
        // missing rate is filled in.
        QTest::newRow("given VAT figures stay") << R"({"total_amount": 107, "vat_amount": 6, "subtotal_before_vat": 99})"
                                                << true << QList<double>{0, 0, 107, 99, 7, 6} << "included";
        // What was charged holds the VAT added on top: the total is never raised on paper.
        QTest::newRow("excluded: the amount charged holds the VAT")
            << R"({"total_amount": 107, "vat_rate": 7, "vatMode": "EXCLUDED"})" << false
            << QList<double>{0, 0, 107, 100, 7, 7} << "excluded";
        // The figure before VAT comes from subtraction: 100 - 6.54 = 93.46.
        QTest::newRow("excluded with VAT given keeps the total")
            << R"({"total_amount": 100, "vat_rate": 7, "vat_mode": "excluded", "vat_amount": 6.54})" << false
            << QList<double>{0, 0, 100, 93.46, 7, 6.54} << "excluded";
        // With this mode the rate given in the map is reported as 0 and no VAT is split off.
        QTest::newRow("other mode leaves figures") << R"({"total_amount": 100, "vat_rate": 7, "vat_mode": "none"})"
                                                   << false << QList<double>{0, 0, 100, 100, 0, 0} << "none";
    }
    void totals()
    {
        QFETCH(QString, map);
        QFETCH(bool, storeTaxId);
        QFETCH(QList<double>, expected);
        QFETCH(QString, mode);
        const Json receipt = Json::parse(map.toStdString());
        app::StoreVat store = PrinterService::_loadBrandTaxInfo(QString(), receipt).vat();
        // The row's switch can add a tax id but cannot take away one already found.
        store.hasTaxId = store.hasTaxId || storeTaxId;
        const auto t = PrinterService::_totals(receipt, PrinterService::_items(receipt), store);
        // The order must match the figures in the expected column. The loop runs over this list
        // and indexes both, so each row needs six values.
        const QList<double> actual{t.subtotal, t.discount, t.total, t.beforeVat, t.vatRate, t.vatAmount};
        for (int i = 0; i < actual.size(); ++i)
            QVERIFY2(qAbs(actual[i] - expected[i]) < 1e-9,
                     qPrintable(QStringLiteral("figure %1: %2 != %3").arg(i).arg(actual[i]).arg(expected[i])));
        QCOMPARE(t.vatMode, mode);
    }

    void formats()
    {
        QCOMPARE(PrinterService::_formatMoney(-12.5), QStringLiteral("-12.50"));
        QCOMPARE(PrinterService::_formatMoney(1234567.891), QStringLiteral("1,234,567.89"));
        // Rounding to two decimals comes before the grouping, so the carry to 1,000.00 gets its
        // separator.
        QCOMPARE(PrinterService::_formatMoney(999.999), QStringLiteral("1,000.00"));
        QCOMPARE(PrinterService::_formatMoney(100), QStringLiteral("100.00"));
        // A negative amount that rounds to zero loses its minus sign.
        QCOMPARE(PrinterService::_formatMoney(-0.001), QStringLiteral("0.00"));
        QCOMPARE(PrinterService::_formatPercent(7), QStringLiteral("7%"));
        QCOMPARE(PrinterService::_formatPercent(7.5), QStringLiteral("7.5%"));
        QCOMPARE(PrinterService::_formatPercent(7.25), QStringLiteral("7.25%"));
        // 6.9995 rounds to 7.00 at two decimals, and the zeros at the end are then dropped.
        QCOMPARE(PrinterService::_formatPercent(6.9995), QStringLiteral("7%"));
        // Labels are matched without regard to blanks or case. Normal size and the word null give
        // no label, and an unknown variant passes through trimmed but otherwise unchanged.
        for (const auto &[variant, label] : std::initializer_list<std::pair<const char *, const char *>>{
                 {" Special ", "พิเศษ"}, {"จัมโบ้", "จัมโบ้"}, {"JUMBO", "จัมโบ้"}, {"Normal", ""}, {"ธรรมดา", ""},
                 {"NULL", ""}, {" Large ", "Large"}})
            QCOMPARE(PrinterService::_variantLabel(QString::fromUtf8(variant)), QString::fromUtf8(label));
    }

    void notes_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        // The brackets are split at each bar and the parts trimmed; a part with a colon loses what
        // stands before it, and one without stays whole.
        QTest::newRow("options and text") << "  [ความหวาน: หวานน้อย|นม:นมโอ๊ต | พิเศษ] ไม่ใส่น้ำแข็ง "
                                          << QStringList{"หวานน้อย", "นมโอ๊ต", "พิเศษ"} << "ไม่ใส่น้ำแข็ง";
        // The last colon decides, so "a:b:c" gives "c", and the empty parts between the bars are
        // dropped.
        QTest::newRow("only options") << "[a:b:c||]" << QStringList{"c"} << "";
        // Brackets later in the text are ordinary words of the note.
        QTest::newRow("not starting with [") << "x [a] y" << QStringList{} << "x [a] y";
        QTest::newRow("blank") << "   " << QStringList{} << "";
    }
    void notes()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        const auto parsed = PrinterService::_parseNote(note);
        QCOMPARE(parsed.options, options);
        QCOMPARE(parsed.text, text);
    }

    void peopleTablesAndBills()
    {
        // A cashier map with only an id has no name to show, so the general word for staff is
        // printed.
        QCOMPARE(PrinterService::_cashierName(json(R"({"cashier": {"id": 4}})")), QStringLiteral("พนักงาน"));
        // The blank full_name is passed over in favour of name.
        QCOMPARE(PrinterService::_cashierName(json(R"({"cashier": {"name": "Ann", "full_name": " "}})")),
                 QStringLiteral("Ann"));
        // "System" is found first and replaced by the general word; the search does not go on to
        // Bob.
        QCOMPARE(PrinterService::_cashierName(json(R"({"cashierName": "System", "cashier": "Bob"})")),
                 QStringLiteral("พนักงาน"));
        QCOMPARE(PrinterService::_cashierName(json(R"({"cashier_name": "", "cashier": "Bob"})")), QStringLiteral("Bob"));
        // The walk-in label means no table, whatever its case or blanks, so the text is empty.
        QCOMPARE(PrinterService::_tableText(json(R"({"table_label": " WALK-IN "})")), QString());
        QCOMPARE(PrinterService::_tableText(json(R"({"tableLabel": "", "table": "A1"})")), QStringLiteral("A1"));
        // A long order id is shortened to its last eight characters; a receipt number of just
        // eight, below, stays whole.
        QCOMPARE(PrinterService::_billNumber(json(R"({"order_id": "6f1c2a9e-4b7d-4e21-9a3f-1d2c3b4a5f60"})")),
                 QStringLiteral("3b4a5f60"));
        QCOMPARE(PrinterService::_billNumber(json(R"({"receipt_no": "12345678"})")), QStringLiteral("12345678"));
    }

    // A time without a zone prints unchanged, as 14:05. The last case expects 2 January 2024 03:04
    // as the current time, so it needs a clock held at that moment.
    void dates()
    {
        // Bangkok is UTC+7 all year.
        QCOMPARE(PrinterService::_receiptDate(json(R"({"created_at": "2024-03-15T14:05:00"})")),
                 QStringLiteral("15 มี.ค. 2024 14:05"));
        // The blank created_at is skipped. 20:30 UTC plus seven hours is 03:30 the next day, which
        // here moves the day, the month and the year.
        QCOMPARE(PrinterService::_receiptDate(json(R"({"createdAt": " ", "paid_at": "2024-12-31T20:30:00.123456Z"})")),
                 QStringLiteral("01 ม.ค. 2025 03:30"));
        // The first date text decides: one that does not parse prints the current time.
        QCOMPARE(PrinterService::_receiptDate(json(R"({"created_at": "yesterday", "date": "2024-03-15"})")),
                 QStringLiteral("02 ม.ค. 2024 03:04"));
    }
};

PLATTERA_TEST_MAIN(TestReceiptData)
#include "tst_receipt_data.moc"
