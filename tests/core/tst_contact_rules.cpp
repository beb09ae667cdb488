// A printer's address and a phone number are checked before a form saves them.
#include "app/core/contact_rules.h"
#include "tests/support/test_main.h"

#include <QtTest>

class TestContactRules : public QObject {
    Q_OBJECT

private slots:
    void printerAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("address") << "192.168.0.131" << true;
        QTest::newRow("blanks around") << " 10.0.0.9 " << true;
        QTest::newRow("host name") << "printer.local" << true;
        QTest::newRow("letters and a part too large") << "abc.999.1" << false;
        QTest::newRow("part above 255") << "192.168.1.256" << false;
        QTest::newRow("three parts") << "192.168.1" << false;
        QTest::newRow("empty part") << "192.168..1" << false;
        QTest::newRow("with a port") << "192.168.1.5:9100" << false;
        QTest::newRow("blank") << "  " << false;
    }

    void printerAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QCOMPARE(!app::printerAddressProblem(typed), taken);
    }

    void phones_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("mobile with dashes") << "081-234-5678" << true;
        QTest::newRow("landline") << "02 123 4567" << true;
        QTest::newRow("international") << "+66 81 234 5678" << true;
        QTest::newRow("blank: no number") << "" << true;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("digits and letters") << "08123abcd" << false;
        QTest::newRow("too short") << "081-234" << false;
        QTest::newRow("too long") << "081-234-56789" << false;
        QTest::newRow("no leading zero") << "812345678" << false;
        QTest::newRow("+66 then zero") << "+66 081 234 5678" << false;
        QTest::newRow("mobile in Thai digits") << QStringLiteral("๐๘๑-๒๓๔-๕๖๗๘") << true;
        QTest::newRow("Thai digits, no leading zero") << QStringLiteral("๘๑๒๓๔๕๖๗๘") << false;
    }

    void phones()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QCOMPARE(!app::phoneProblem(typed), taken);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestContactRules)
#include "tst_contact_rules.moc"
