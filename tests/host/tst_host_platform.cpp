#include "host/platform.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <string>

Q_DECLARE_METATYPE(std::wstring)

class TestHostPlatform : public QObject {
    Q_OBJECT
private slots:
    void argumentsDropTheProgramName()
    {
        char program[] = "platteraapp";
        char first[] = "--flag";
        char second[] = "two words";
        char *argv[] = {program, first, second, nullptr};
        const auto arguments = host::CommandLineArgumentsUtf8(3, argv);
        QCOMPARE(arguments, (std::vector<std::string>{"--flag", "two words"}));
        QVERIFY(host::CommandLineArgumentsUtf8(1, argv).empty());
    }

    void wideToUtf8_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::wstring>("wide");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QString() << std::wstring() << QByteArray();
        QTest::newRow("ascii") << QString() << std::wstring(L"abc") << QByteArray("abc");
        QTest::newRow("thai") << QString() << std::wstring(L"\u0e01\u0e32\u0e41\u0e1f") << QByteArray("กาแฟ");
        QTest::newRow("astral") << QString() << std::wstring(L"\U0001F375") << QByteArray("\xF0\x9F\x8D\xB5");
        QTest::newRow("unpaired high surrogate") << QString() << std::wstring{L'a', wchar_t(0xD800)} << QByteArray();
        QTest::newRow("unpaired low surrogate") << QString() << std::wstring{wchar_t(0xDC00), L'b'} << QByteArray();
    }

    void wideToUtf8()
    {
        QFETCH(std::wstring, wide);
        QFETCH(QByteArray, utf8);
        QCOMPARE(QByteArray::fromStdString(host::WideToUtf8(wide.c_str())), utf8);
    }

    void wideToUtf8OfNullIsEmpty() { QCOMPARE(host::WideToUtf8(nullptr), std::string()); }
};


PLATTERA_TEST_GUILESS_MAIN(TestHostPlatform)
#include "tst_host_platform.moc"
