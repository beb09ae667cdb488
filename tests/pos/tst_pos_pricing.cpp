/*
 * Checks the price arithmetic of the till with plain values, without a window, database or server.
 * The table-driven tests feed products, discount rules and brand settings as JSON, in the mixed
 * forms they arrive in (numbers, numeric text, 0 for false), through calculatePrice() for one unit
 * and through vatRate(), vatMode() and cartTotals() for a whole cart. The remaining tests cover
 * price validity, cash rounding and the totals of lines and orders. Unit prices go to the nearest
 * quarter, whereas cash totals go up to the next one.
 */
#include "app/pos/pos_pricing.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app::pos;

namespace {

// The price is taken as Json, so that a row can pass a number, numeric text or something
// unreadable. Without a second argument the special price is null.
Json product(const Json &price, const Json &special = nullptr)
{
    return Json{{"id", "p-1"}, {"name", "ลาเต้"}, {"price", price}, {"price_special", special}};
}

// A rule that applies to all products and sizes at any time; `extra` then replaces single keys, so
// each row shows just the condition it is about. The id is built from the type, which is how a row
// names its expected winner, as in "d-fixed".
Json discount(const std::string &type, const Json &value, const Json &extra = Json::object())
{
    Json rule{{"id", "d-" + type}, {"type", type}, {"value", value}, {"apply_to", "all"}, {"start_date", nullptr},
              {"end_date", nullptr}, {"apply_normal", true}, {"apply_special", true}, {"apply_jumbo", true}};
    rule.update(extra);
    return rule;
}

// A moment `seconds` from now, negative for the past, cut to whole seconds. It is computed when
// the rows are built, shortly before they run, so "not yet" and "still running" keep a margin of
// 60 seconds.
QString isoOffset(qint64 seconds)
{
    return QDateTime::currentDateTime().addSecs(seconds).toString(Qt::ISODate);
}

} // namespace

class TestPosPricing : public QObject {
    Q_OBJECT

private slots:
    void unitPrice_data()
    {
        QTest::addColumn<Json>("product");
        QTest::addColumn<QString>("size");
        QTest::addColumn<Json>("discounts");
        QTest::addColumn<double>("original");
        QTest::addColumn<double>("final");
        QTest::addColumn<double>("saved");
        QTest::addColumn<QString>("winner");

        const Json none = Json::array();
        QTest::newRow("20 percent off 45") << product(45) << "normal"
                                           << Json::array({discount("percentage", 20)}) << 45.0 << 36.0 << 9.0
                                           << "d-percentage";
        // 25 percent of 50 is 12.5, the same as the fixed amount, so the order in the list
        // decides. The percentage is given as text and must still count as a number.
        QTest::newRow("equal amounts: the first listed wins")
            << product(50) << "normal" << Json::array({discount("fixed", 12.5), discount("percentage", "25")}) << 50.0
            << 37.5 << 12.5 << "d-fixed";
        // 20 percent of 50 is 10, more than the fixed 5 listed before it. The rules are not added
        // up: 40 is left, not 35.
        QTest::newRow("the larger amount wins wherever it stands")
            << product(50) << "normal" << Json::array({discount("fixed", 5), discount("percentage", 20)}) << 50.0
            << 40.0 << 10.0 << "d-percentage";
        // The saving is limited to the price as well: 50, not the rule's 60.
        QTest::newRow("fixed above the price stops at 0")
            << product(50) << "normal" << Json::array({discount("fixed", 60)}) << 50.0 << 0.0 << 50.0 << "d-fixed";
        // 10.2 is 40.8 quarters, so the nearest is 41, or 10.25. The saving is original less final
        // and turns negative when rounding raises the price.
        QTest::newRow("10.2 rounds up to 10.25") << product(10.2) << "normal" << none << 10.2 << 10.25 << -0.05 << "";
        // 10.125 is exactly 40.5 quarters, and the half goes up to 41. The price also arrives as
        // text.
        QTest::newRow("an exact eighth rounds up") << product("10.125") << "normal" << none << 10.125 << 10.25
                                                    << -0.125 << "";
        // 10.1 is 40.4 quarters, which goes down to 40; the 0.1 counts as saved though no rule
        // applied.
        QTest::newRow("10.1 rounds down") << product(10.1) << "normal" << none << 10.1 << 10.0 << 0.1 << "";
        QTest::newRow("unreadable price is 0") << product("ฟรี") << "normal" << none << 0.0 << 0.0 << 0.0 << "";
        QTest::newRow("special size price") << product(45, 55) << "special" << none << 55.0 << 55.0 << 0.0 << "";
        QTest::newRow("size flag false keeps special at full price")
            << product(45, 55) << "special" << Json::array({discount("fixed", 5, {{"apply_special", false}})}) << 55.0
            << 55.0 << 0.0 << "";
        QTest::newRow("size flag 0 (local copy) likewise")
            << product(45, 55) << "special" << Json::array({discount("fixed", 5, {{"apply_special", 0}})}) << 55.0
            << 55.0 << 0.0 << "";
        QTest::newRow("the same rule still covers the normal size")
            << product(45, 55) << "normal" << Json::array({discount("fixed", 5, {{"apply_special", 0}})}) << 45.0
            << 40.0 << 5.0 << "d-fixed";
        QTest::newRow("ended one second ago") << product(50) << "normal"
                                              << Json::array({discount("fixed", 5, {{"end_date", isoOffset(-1).toStdString()}})})
                                              << 50.0 << 50.0 << 0.0 << "";
        QTest::newRow("not started yet") << product(50) << "normal"
                                         << Json::array({discount("fixed", 5, {{"start_date", isoOffset(60).toStdString()}})})
                                         << 50.0 << 50.0 << 0.0 << "";
        QTest::newRow("running between its dates")
            << product(50) << "normal"
            << Json::array({discount("fixed", 5, {{"start_date", isoOffset(-60).toStdString()},
                                                  {"end_date", isoOffset(60).toStdString()}})})
            << 50.0 << 45.0 << 5.0 << "d-fixed";
        // A null date means no limit, but a date that cannot be read switches the rule off.
        QTest::newRow("unreadable date is inactive")
            << product(50) << "normal" << Json::array({discount("fixed", 5, {{"end_date", "พรุ่งนี้"}})}) << 50.0
            << 50.0 << 0.0 << "";
        QTest::newRow("specific without links is ignored")
            << product(50) << "normal"
            << Json::array({discount("fixed", 5, {{"apply_to", "specific"}, {"discount_products", nullptr}})}) << 50.0
            << 50.0 << 0.0 << "";
        // The product's id is a number and the link's is text; 7 and "7" must match.
        QTest::newRow("specific linked by a number id")
            << Json{{"id", 7}, {"price", 50}} << "normal"
            << Json::array({discount("fixed", 5, {{"apply_to", "specific"},
                                                  {"discount_products", Json::array({{{"product_id", "7"}}})}})})
            << 50.0 << 45.0 << 5.0 << "d-fixed";
        QTest::newRow("unknown type gives nothing")
            << product(50) << "normal" << Json::array({discount("bogo", 5)}) << 50.0 << 50.0 << 0.0 << "";
    }

    void unitPrice()
    {
        QFETCH(Json, product);
        QFETCH(QString, size);
        QFETCH(Json, discounts);
        QFETCH(double, original);
        QFETCH(double, final);
        QFETCH(double, saved);
        QFETCH(QString, winner);
        const PriceBreakdown price = calculatePrice(product, size, discounts);
        QCOMPARE(price.original, original);
        QCOMPARE(price.final, final);
        // Compared with a tolerance, because a difference such as 10.2 less 10.25 is not exact in
        // binary.
        QVERIFY(qAbs(price.discount - saved) < 1e-9);
        // Without a winning rule the snapshot is not an object, which the rows write as an empty
        // winner.
        QCOMPARE(price.promotionSnapshot.is_object() ? QString::fromStdString(price.promotionSnapshot["id"].get<std::string>())
                                                     : QString(),
                 winner);
        const Json map = price.toJson();
        QCOMPARE(map.begin().key(), std::string("original"));
    }

    // Zero is no valid price, as a number or as text, while text with spaces around a number is
    // accepted.
    void validPrice()
    {
        QVERIFY(!isValidPrice(nullptr));
        QVERIFY(!isValidPrice(0));
        QVERIFY(!isValidPrice("0"));
        QVERIFY(!isValidPrice("abc"));
        QVERIFY(isValidPrice(0.25));
        QVERIFY(isValidPrice(" 55 "));
    }

    void vat_data()
    {
        QTest::addColumn<Json>("brand");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("payable");

        const Json included{{"config", {{"vat", 7}}}};
        const Json excluded{{"config", {{"vat", 7}, {"vat_mode", "excluded"}}}};
        // Included tax is taken out of the price: 107 × 7 / 107 = 7, which leaves 100.
        QTest::newRow("7% included") << included << "" << "cash" << 107.0 << 7.0 << "included" << 100.0 << 7.0
                                     << 107.0 << 107.0;
        // Excluded tax is added: 7 percent of 107 is 7.49, giving 114.49. Cash pays the next
        // quarter, 114.50, while the total itself stays unrounded.
        QTest::newRow("7% excluded, cash rounds up") << excluded << "" << "cash" << 107.0 << 7.0 << "excluded"
                                                     << 107.0 << 7.49 << 114.49 << 114.5;
        QTest::newRow("7% excluded, PromptPay exact") << excluded << "" << "promptpay" << 107.0 << 7.0 << "excluded"
                                                      << 107.0 << 7.49 << 114.49 << 114.49;
        QTest::newRow("config as JSON text") << Json{{"config", R"({"vat":"7","vat_mode":"excluded"})"}} << ""
                                             << "promptpay" << 100.0 << 7.0 << "excluded" << 100.0 << 7.0 << 107.0
                                             << 107.0;
        // With a tax id a rate of 0 is replaced by 7.
        QTest::newRow("vat \"0\" with a tax id charges 7")
            << Json{{"config", {{"vat", "0"}, {"tax_id", "0105551234567"}}}} << "" << "cash" << 107.0 << 7.0
            << "included" << 100.0 << 7.0 << 107.0 << 107.0;
        QTest::newRow("tax id only from the screen") << Json::object() << "0105551234567" << "cash" << 107.0 << 7.0
                                                     << "included" << 100.0 << 7.0 << 107.0 << 107.0;
        // That the key is present decides, not what it holds: the blank id hides the screen's, so
        // no tax is charged.
        QTest::newRow("a present but blank config tax id wins over the screen's")
            << Json{{"config", {{"tax_id", " "}}}} << "0105551234567" << "cash" << 50.0 << 0.0 << "included" << 50.0
            << 0.0 << 50.0 << 50.0;
        // At 100 percent included, half of the 200 is tax.
        QTest::newRow("vat 150 is capped at 100") << Json{{"config", {{"vat", 150}}}} << "" << "promptpay" << 200.0
                                                  << 100.0 << "included" << 100.0 << 100.0 << 200.0 << 200.0;
        // A config that cannot be read counts as empty. Cash goes up from 10.10 to 10.25, where a
        // unit price of 10.1 goes down to 10.
        QTest::newRow("no vat, no tax id") << Json{{"config", "not json"}} << "" << "cash" << 10.1 << 0.0
                                           << "included" << 10.1 << 0.0 << 10.1 << 10.25;
    }

    void vat()
    {
        QFETCH(Json, brand);
        QFETCH(QString, taxId);
        QFETCH(QString, method);
        QFETCH(double, raw);
        QFETCH(double, rate);
        QFETCH(QString, mode);
        QFETCH(double, subtotal);
        QFETCH(double, vat);
        QFETCH(double, total);
        QFETCH(double, payable);
        const CartTotals totals = cartTotals(raw, vatRate(brand, taxId), vatMode(brand), method);
        QCOMPARE(totals.vatRate, rate);
        QCOMPARE(totals.vatMode, mode);
        // Figures keep full precision; they are compared as the screen shows them.
        QCOMPARE(qRound64(totals.subtotalBeforeVat * 100), qRound64(subtotal * 100));
        QCOMPARE(qRound64(totals.vatAmount * 100), qRound64(vat * 100));
        QCOMPARE(qRound64(totals.totalWithVat * 100), qRound64(total * 100));
        QCOMPARE(totals.payableAmount, payable);
    }

    void cashRoundingDoesNotJumpOnFloatingNoise()
    {
        // A sum that may be off by a binary fraction must stay at 100, while a real 0.01 above it
        // goes up to the next quarter.
        QCOMPARE(roundUpToQuarter(0.1 + 0.2 + 99.7), 100.0);
        QCOMPARE(roundUpToQuarter(100.01), 100.25);
    }

    void lineAndOrderTotals()
    {
        // (50 + 10 + 2 × 10) × 2: toppings are per unit.
        const Json line{{"price", 50},
                        {"qty", 2},
                        {"toppings_snapshot", R"([{"topping_id":"t1","price":10},{"topping_id":"t2","price":"10","qty":2}])"}};
        QCOMPARE(lineAmount(line), 160.0);

        const Json order{{"total_price", "999"},
                         {"order_items",
                          {{{"price", 100}, {"quantity", 1}},
                           {{"price", 25}, {"quantity", "2"}},
                           {{"price", 30}, {"quantity", 1}, {"status", "CANCELLED"}},
                           "not an item"}}};
        // 100 + 25 × 2 = 150. The cancelled line is skipped whatever the case of its status, and
        // so is the entry that is no object; the stored 999 gives way to the lines.
        QCOMPARE(orderTotal(order), 150.0);
        // Without lines the stored total is used.
        QCOMPARE(orderTotal(Json{{"total_price", "42.5"}, {"order_items", Json::array()}}), 42.5);
        QCOMPARE(orderTotal(Json{{"order_items", {{{"price", 30}, {"status", "cancelled"}}}}}), 0.0);
        // A fraction is cut off, not rounded, and a quantity that cannot be read counts as 1.
        QCOMPARE(lineQuantity(Json{{"quantity", "2.9"}}), 2);
        QCOMPARE(lineQuantity(Json{{"qty", "many"}}), 1);
    }
};

// The guiless form is enough, as nothing here needs a widget. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
PLATTERA_TEST_GUILESS_MAIN(TestPosPricing)
#include "tst_pos_pricing.moc"
