// Amounts in Thai words, as the tax invoice prints them.
#include "app/receipts/thai_baht_text_helper.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <cmath>
#include <limits>

using app::ThaiBahtTextHelper;

// Turns amounts into Thai words with toThaiBaht and compares the whole text, one data row for each
// reading rule or edge case. The rows go from plain digits through satang, sign and rounding to
// blocks of millions and values that are no number.
class TestThaiBahtText : public QObject {
    Q_OBJECT

private slots:
    void words_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "ศูนย์บาทถ้วน";
        QTest::newRow("1") << 1.0 << "หนึ่งบาทถ้วน";
        QTest::newRow("10") << 10.0 << "สิบบาทถ้วน";
        QTest::newRow("11") << 11.0 << "สิบเอ็ดบาทถ้วน";
        QTest::newRow("20") << 20.0 << "ยี่สิบบาทถ้วน";
        QTest::newRow("21") << 21.0 << "ยี่สิบเอ็ดบาทถ้วน";
        // The final 1 reads เอ็ด because a higher digit stands before it in its block, even with a
        // zero between.
        QTest::newRow("101") << 101.0 << "หนึ่งร้อยเอ็ดบาทถ้วน";
        QTest::newRow("1001") << 1001.0 << "หนึ่งพันเอ็ดบาทถ้วน";
        QTest::newRow("1,070.50") << 1070.50 << "หนึ่งพันเจ็ดสิบบาทห้าสิบสตางค์";
        // Without whole baht, the baht part is left out.
        QTest::newRow("0.01") << 0.01 << "หนึ่งสตางค์";
        QTest::newRow("0.11") << 0.11 << "สิบเอ็ดสตางค์";
        QTest::newRow("0.21") << 0.21 << "ยี่สิบเอ็ดสตางค์";
        QTest::newRow("0.50") << 0.5 << "ห้าสิบสตางค์";
        QTest::newRow("-5") << -5.0 << "ลบห้าบาทถ้วน";
        QTest::newRow("-0.001 rounds to zero, no minus") << -0.001 << "ศูนย์บาทถ้วน";
        // The satang carry over: 99.999 is 9999.9 satang, rounded to 10000, which is 100 baht.
        QTest::newRow("99.999 rounds to whole satang") << 99.999 << "หนึ่งร้อยบาทถ้วน";
        QTest::newRow("1,000,000") << 1000000.0 << "หนึ่งล้านบาทถ้วน";
        QTest::newRow("1,000,001: no เอ็ด across blocks") << 1000001.0 << "หนึ่งล้านหนึ่งบาทถ้วน";
        QTest::newRow("21,000,000") << 21000000.0 << "ยี่สิบเอ็ดล้านบาทถ้วน";
        QTest::newRow("123,456,789.75") << 123456789.75
                                        << "หนึ่งร้อยยี่สิบสามล้านสี่แสนห้าหมื่นหกพันเจ็ดร้อยแปดสิบเก้าบาทเจ็ดสิบห้าสตางค์";
        QTest::newRow("10^12") << 1e12 << "หนึ่งล้านล้านบาทถ้วน";
        // This is 2,000,005 millions: the 2 takes ล้าน twice and the 5 once.
        QTest::newRow("2,000,005,000,000") << 2000005000000.0 << "สองล้านล้านห้าล้านบาทถ้วน";
        // NaN and infinity read as zero.
        QTest::newRow("NaN") << std::nan("") << "ศูนย์บาทถ้วน";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "ศูนย์บาทถ้วน";
    }
    void words()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(ThaiBahtTextHelper::toThaiBaht(amount), text);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestThaiBahtText)
#include "tst_thai_baht_text.moc"
