/*
 * Checks how amounts become baht text: a ฿ sign, commas between thousands, and two decimals that
 * are left off when the rounded amount is whole. Numbers and texts run through tables of rows, and
 * each row is tried both as the plain value and wrapped in Json, so the two ways must give the
 * same text. Input that does not read as an amount gives ฿0.
 */
#include "app/core/currency_helper.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <limits>

using app::CurrencyHelper;

class TestCurrencyHelper : public QObject {
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("with satang") << 1234.5 << "฿1,234.50";
        QTest::newRow("whole") << 1234.0 << "฿1,234";
        QTest::newRow("half") << 0.5 << "฿0.50";
        QTest::newRow("rounds up to a whole baht") << 99.999 << "฿100";
        QTest::newRow("less than a satang") << 0.004 << "฿0";
        QTest::newRow("twelve thirty") << 12.3 << "฿12.30";
        QTest::newRow("negative") << -20.0 << "-฿20";
        QTest::newRow("negative with satang") << -1234.56 << "-฿1,234.56";
        // Rounded to zero, it loses its minus sign as well.
        QTest::newRow("negative less than a satang") << -0.004 << "฿0";
        QTest::newRow("zero") << 0.0 << "฿0";
        QTest::newRow("millions") << 1234567.25 << "฿1,234,567.25";
        QTest::newRow("exactly a thousand") << 1000.0 << "฿1,000";
        // A double holds 0.995 as slightly less, so printing it straight with two decimals would
        // give 0.99; the expected text is that of an amount rounded up to 1.00.
        QTest::newRow("satang carry") << 0.995 << "฿1";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "฿0";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "฿0";
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CurrencyHelper::format(value), text);
        QCOMPARE(CurrencyHelper::format(Json(value)), text);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal text") << "12.5" << "฿12.50";
        QTest::newRow("blanks around") << " 80 " << "฿80";
        QTest::newRow("negative text") << "-20" << "-฿20";
        // The whole text has to read as a number; reading up to the comma would give ฿1.
        QTest::newRow("thousands comma does not read") << "1,234" << "฿0";
        QTest::newRow("letters") << "abc" << "฿0";
        QTest::newRow("empty") << "" << "฿0";
        QTest::newRow("baht sign does not read") << "฿12" << "฿0";
    }

    void texts()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(CurrencyHelper::format(value), text);
        QCOMPARE(CurrencyHelper::format(Json(value.toStdString())), text);
    }

    void otherValues()
    {
        QCOMPARE(CurrencyHelper::format(Json()), QStringLiteral("฿0"));
        // true does not count as 1, and the array below does not count as its only element.
        QCOMPARE(CurrencyHelper::format(Json(true)), QStringLiteral("฿0"));
        QCOMPARE(CurrencyHelper::format(Json(45)), QStringLiteral("฿45"));
        QCOMPARE(CurrencyHelper::format(Json::array({1})), QStringLiteral("฿0"));
        QCOMPARE(CurrencyHelper::format("7.25"), QStringLiteral("฿7.25"));
    }
};

PLATTERA_TEST_MAIN(TestCurrencyHelper)
#include "tst_currency_helper.moc"
