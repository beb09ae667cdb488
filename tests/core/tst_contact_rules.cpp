// A printer's address is checked before a form saves it.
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
        // Names pass as well, so having four number parts is not a condition for every address.
        QTest::newRow("host name") << "printer.local" << true;
        QTest::newRow("letters and a part too large") << "abc.999.1" << false;
        QTest::newRow("part above 255") << "192.168.1.256" << false;
        QTest::newRow("three parts") << "192.168.1" << false;
        QTest::newRow("empty part") << "192.168..1" << false;
        // The field takes the address alone; a port after it is refused.
        QTest::newRow("with a port") << "192.168.1.5:9100" << false;
        QTest::newRow("blank") << "  " << false;
    }

    void printerAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        // printerAddressProblem gives something that tests true when it objects, so its negation
        // has to match taken. Blanks are passed on as typed, so the function itself must cope with
        // them.
        QCOMPARE(!app::printerAddressProblem(typed), taken);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestContactRules)
#include "tst_contact_rules.moc"
