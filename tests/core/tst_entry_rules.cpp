// What the forms accept as a price, a quantity, a loss percentage or a PromptPay ID, and the Thai reason
// each refusal gives.
#include "app/core/entry_rules.h"
#include "app/core/promptpay_id.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <cmath>

// Qt Test runs a slot ending in _data first and then its namesake once per row, so a new case is
// normally one more row, not new code. The rows feed the same functions the last test reaches
// through sellablePrice().
class TestEntryRules : public QObject {
    Q_OBJECT
private slots:
    // The kind column picks the rule function, so one body covers price, quantity, loss, stock and
    // PromptPay. Reasons are compared word for word: rewording a message in the rules means
    // changing its rows here too.
    void valuesAndTheirReasons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason"); // empty: accepted
        // A comma, "inf" and trailing letters all share this reason. The comma is refused, not
        // stripped, so "1,000" becomes neither 1 nor 1000.
        const QString notNumber = QStringLiteral("ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)");
        // Spaces around the number are ignored, but a value of spaces alone counts as blank.
        QTest::newRow("price 45") << "price" << " 45.50 " << "";
        QTest::newRow("price 0") << "price" << "0" << "";
        QTest::newRow("price blank") << "price" << "  " << "กรุณากรอกราคา";
        QTest::newRow("price -45") << "price" << "-45" << "ราคาต้องไม่ติดลบ";
        // Exponent notation is read as a number, so this fails for its size and not for its form.
        QTest::newRow("price 1e12") << "price" << "1e12" << "ราคาต้องน้อยกว่า 1,000,000 บาท";
        // The cap itself is outside the range: 1000000 is refused while 999999.75 passes.
        QTest::newRow("price at the cap") << "price" << "1000000" << "ราคาต้องน้อยกว่า 1,000,000 บาท";
        QTest::newRow("price below the cap") << "price" << "999999.75" << "";
        QTest::newRow("price with a comma") << "price" << "1,000" << notNumber;
        QTest::newRow("price inf") << "price" << "inf" << notNumber;
        QTest::newRow("price letters") << "price" << "45บาท" << notNumber;
        QTest::newRow("quantity 2.5") << "quantity" << "2.5" << "";
        QTest::newRow("quantity blank") << "quantity" << "" << "กรุณากรอกจำนวน";
        // Unlike a price, where 0 is accepted, a quantity must be above zero.
        QTest::newRow("quantity 0") << "quantity" << "0" << "จำนวนต้องมากกว่า 0";
        // Whether the text is a number is settled before its sign, so the reason speaks of the
        // form and not of a negative amount.
        QTest::newRow("quantity -5abc") << "quantity" << "-5abc" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("quantity abc") << "quantity" << "abc" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("quantity 99,999,999,999") << "quantity" << "99999999999" << "จำนวนต้องน้อยกว่า 1,000,000";
        // A blank loss is accepted, where a blank price or quantity asks to be filled in.
        QTest::newRow("loss blank is 0") << "loss" << "" << "";
        QTest::newRow("loss 99.5") << "loss" << "99.5" << "";
        // Both ends of the loss range belong to it, so 100 passes and 150 does not.
        QTest::newRow("loss 100") << "loss" << "100" << "";
        QTest::newRow("loss 150") << "loss" << "150" << "เปอร์เซ็นต์สูญเสียต้องอยู่ระหว่าง 0 ถึง 100";
        QTest::newRow("loss -1") << "loss" << "-1" << "เปอร์เซ็นต์สูญเสียต้องอยู่ระหว่าง 0 ถึง 100";
        QTest::newRow("stock 12") << "stock" << "12" << "";
        QTest::newRow("stock 1.5") << "stock" << "1.5" << "จำนวนสต็อกต้องเป็นเลขจำนวนเต็ม";
        QTest::newRow("stock -3") << "stock" << "-3" << "จำนวนสต็อกต้องไม่ติดลบ";
        // Thai digits are read as the digits they are, so the reason is the one the number itself gets.
        QTest::newRow("price ๑๒๐.๕๐") << "price" << "๑๒๐.๕๐" << "";
        // An ASCII minus in front of Thai digits still makes the number negative: this is -45.
        QTest::newRow("price -๔๕") << "price" << "-๔๕" << "ราคาต้องไม่ติดลบ";
        QTest::newRow("price ๑,๐๐๐") << "price" << "๑,๐๐๐" << notNumber;
        QTest::newRow("quantity ๐") << "quantity" << "๐" << "จำนวนต้องมากกว่า 0";
        QTest::newRow("quantity ๒๕๐๐๐๐๐") << "quantity" << "๒๕๐๐๐๐๐" << "จำนวนต้องน้อยกว่า 1,000,000";
        QTest::newRow("quantity ๕ก") << "quantity" << "๕ก" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("loss ๑๕๐") << "loss" << "๑๕๐" << "เปอร์เซ็นต์สูญเสียต้องอยู่ระหว่าง 0 ถึง 100";
        QTest::newRow("stock ๑๒") << "stock" << "๑๒" << "";
        QTest::newRow("stock -๓") << "stock" << "-๓" << "จำนวนสต็อกต้องไม่ติดลบ";
        // The refusals of an ID share one reason, taken from the function so that the rows follow
        // its wording.
        const QString promptPay = app::promptPayIdProblem();
        QTest::newRow("mobile") << "promptpay" << "0812345678" << "";
        QTest::newRow("mobile with dashes") << "promptpay" << "081-234-5678" << "";
        // Without the spaces this leaves 13 digits; a mobile number leaves 10. The 9 and 12 digit
        // rows below fit neither length.
        QTest::newRow("tax id with spaces") << "promptpay" << "1 2345 67890 12 3" << "";
        QTest::newRow("abc-xyz") << "promptpay" << "abc-xyz" << promptPay;
        QTest::newRow("nine digits") << "promptpay" << "081234567" << promptPay;
        QTest::newRow("twelve digits") << "promptpay" << "081-234-5678-12" << promptPay;
        QTest::newRow("letters among digits") << "promptpay" << "08a1234567b" << promptPay;
        QTest::newRow("Thai digits") << "promptpay" << QStringLiteral("๐๘๑-๒๓๔-๕๖๗๘") << "";
        QTest::newRow("nine Thai digits") << "promptpay" << QStringLiteral("๐๘๑๒๓๔๕๖๗") << promptPay;
    }

    void valuesAndTheirReasons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        // Stays empty when the rule has no complaint, which value_or() below turns into the empty
        // text an accepting row expects.
        std::optional<QString> found;
        if (kind == QLatin1String("price"))
            found = app::priceProblem(value);
        else if (kind == QLatin1String("quantity"))
            found = app::quantityProblem(value);
        else if (kind == QLatin1String("loss"))
            found = app::lossPercentProblem(value);
        else if (kind == QLatin1String("stock"))
            found = app::stockCountProblem(value);
        else if (!app::promptPayDigits(value))
            found = app::promptPayIdProblem();
        // promptPayDigits() returns digits and not a reason, so the last branch above turns its
        // empty result into one. That branch also takes any kind the others don't name: a misspelt
        // kind would be tested as a PromptPay ID.
        QCOMPARE(found.value_or(QString()), reason);
    }

    // Digits of another script count as the digits they are; nothing else changes.
    void digitsOfAnyScriptAreRead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("number"); // NaN: not a number
        QTest::addColumn<double>("whole");  // NaN: not a whole number
        // A column of doubles has no empty value, so NaN marks a refusal. It must be tested with
        // isnan(), since NaN equals nothing, itself included.
        const double none = std::nan("");
        QTest::newRow("๕") << "๕" << 5.0 << 5.0;
        // 12.5 is a number but not a whole one, so the two parsers part ways here.
        QTest::newRow("๑๒.๕") << " ๑๒.๕ " << 12.5 << none;
        QTest::newRow("mixed 1๕") << "1๕" << 15.0 << 15.0;
        QTest::newRow("Arabic-Indic ٣") << "٣" << 3.0 << 3.0;
        QTest::newRow("-๑๐") << "-๑๐" << -10.0 << -10.0;
        QTest::newRow("๕๕ บาท") << "๕๕ บาท" << none << none;
        QTest::newRow("blank") << "" << none << none;
    }
    void digitsOfAnyScriptAreRead()
    {
        QFETCH(QString, typed);
        QFETCH(double, number);
        QFETCH(double, whole);
        const std::optional<double> read = app::parseEntryNumber(typed);
        // Presence is compared first and the value only if there is one, as reading an empty
        // optional is undefined.
        QCOMPARE(read.has_value(), !std::isnan(number));
        if (read)
            QCOMPARE(*read, number);
        const std::optional<qint64> count = app::parseEntryWhole(typed);
        QCOMPARE(count.has_value(), !std::isnan(whole));
        if (count)
            QCOMPARE(double(*count), whole);
    }

    // The till sells only at a price a form would have saved.
    void theTillSellsOnlyAPrice()
    {
        // A stored price may be a JSON number or text; 45 and "45.5" both give a price. Null, true
        // and the cap of 1000000 give none.
        QCOMPARE(app::sellablePrice(Json(45)), std::optional<double>(45));
        QCOMPARE(app::sellablePrice(Json("45.5")), std::optional<double>(45.5));
        QCOMPARE(app::sellablePrice(Json(0)), std::optional<double>(0));
        for (const Json &bad : {Json(-45), Json(1e12), Json("abc"), Json(), Json(true), Json(1000000)})
            QVERIFY2(!app::sellablePrice(bad), bad.dump().c_str());
        // With false as second argument a blank price gets no reason, unlike the "price blank" row
        // above.
        QVERIFY(!app::priceProblem(QString(), false));
        QCOMPARE(app::promptPayDigits(QStringLiteral("081-234 5678")), std::optional<QString>(QStringLiteral("0812345678")));
        // Typed in Thai digits it is the same number, in the ASCII digits the QR carries.
        QCOMPARE(app::promptPayDigits(QStringLiteral("๐๘๑-๒๓๔ ๕๖๗๘")), std::optional<QString>(QStringLiteral("0812345678")));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestEntryRules)
#include "tst_entry_rules.moc"
