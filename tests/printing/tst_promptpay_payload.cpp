// The PromptPay payload of a printed payment request.
#include "app/printing/printer_service.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <cmath>

using app::PrinterService;

namespace {

// An independent CRC-16/CCITT-FALSE, byte by byte over the ASCII payload.
quint16 referenceCrc(const QByteArray &bytes)
{
    // Starting from all ones lets leading zero bytes change the result too.
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        // The byte goes into the upper half of the register, because the loop below tests and
        // shifts out the top bit.
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = crc & 0x8000 ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

} // namespace

class TestPromptPayPayload : public QObject {
    Q_OBJECT

private slots:
    // Ties the production checksum to a fixed constant, apart from the reference function that
    // payloads() compares it with.
    void checksumOfTheStandardCheckString() { QCOMPARE(PrinterService::_crc16(QStringLiteral("123456789")), 0x29B1); }

    // Expected texts are prefixes. Rows ending in 590F spell out the checksum, while those ending
    // in 6304 stop before it and leave it to payloads().
    void payloads_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        // The leading 0 gives way to 0066, so 0812345678 becomes the 13 characters 0066812345678
        // behind 0113. The amount becomes 54, length 06, then 280.00.
        QTest::newRow("mobile with amount")
            << "0812345678" << 280.0
            << "00020101021129370016A000000677010111011300668123456785802TH5406280.0053037646304590F";
        QTest::newRow("mobile typed with dashes and blanks")
            << " 081-234 5678 " << 280.0
            << "00020101021129370016A000000677010111011300668123456785802TH5406280.0053037646304590F";
        QTest::newRow("mobile saved in Thai digits")
            << QStringLiteral("๐๘๑-๒๓๔-๕๖๗๘") << 280.0
            << "00020101021129370016A000000677010111011300668123456785802TH5406280.0053037646304590F";
        // All 13 digits follow 0213 unchanged, and an amount of 0 leaves out field 54.
        QTest::newRow("13-digit id keeps every digit")
            << "1-2345-67890-12-3" << 0.0 << "00020101021129370016A000000677010111021312345678901235802TH53037646304";
        QTest::newRow("1234.5") << "0812345678" << 1234.5
                                << "00020101021129370016A000000677010111011300668123456785802TH54071234.505303764";
        QTest::newRow("negative amount: no amount field")
            << "0812345678" << -5.0 << "00020101021129370016A000000677010111011300668123456785802TH53037646304";
        // NaN fails ordered comparisons, so a plain test for amount <= 0 would not catch it.
        QTest::newRow("NaN: no amount field")
            << "0812345678" << std::nan("") << "00020101021129370016A000000677010111011300668123456785802TH53037646304";
    }
    void payloads()
    {
        QFETCH(QString, id);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        const QString payload = PrinterService::_generatePromptPayQrData(id, amount);
        QVERIFY2(payload.startsWith(expected), qPrintable(payload));
        // The last four characters are the checksum of everything before them.
        QCOMPARE(payload.right(4), QStringLiteral("%1").arg(referenceCrc(payload.chopped(4).toLatin1()), 4, 16,
                                                            QLatin1Char('0')).toUpper());
        // The header 6304 stands before the checksum and is itself covered by it, as chopped(4)
        // removes only the last four characters.
        QCOMPARE(payload.mid(payload.size() - 8, 4), QStringLiteral("6304"));
    }

    void idsOfOtherLengthsGiveNothing()
    {
        // The ids have 9, 11, 12 and 14 digits, or none. The amount of 100 is valid, so only the
        // id can cause the empty result.
        for (const char *id : {"081234567", "08123456789", "081234567890", "12345678901234", "", "abc-def"})
            QVERIFY2(PrinterService::_generatePromptPayQrData(QString::fromLatin1(id), 100).isEmpty(), id);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
PLATTERA_TEST_MAIN(TestPromptPayPayload)
#include "tst_promptpay_payload.moc"
