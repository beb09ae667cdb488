/*
 * Checks the host's helper functions on plain values, without starting the host. They place a
 * window in a screen's available area, turn argv into strings and convert wide text to UTF-8. Each
 * data function supplies the rows for the test of the same name, and the tests share no state.
 */
#include "host/platform.h"
#include "host/win32_window.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <string>

// Lets a wide string travel through a test data column.
Q_DECLARE_METATYPE(std::wstring)

class TestHostPlatform : public QObject {
    Q_OBJECT
private slots:
    // A screen that holds the window keeps the usual place; a smaller one gets the window in its
    // available area (the taskbar left free), never larger than asked.
    void windowFitsASmallScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect wanted(10, 10, 1280, 720);
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1040) << wanted;
        // Only the sizes are compared: the window keeps its offset of 10,10 although it then
        // reaches 10 pixels past the area.
        QTest::newRow("exactly 1280x720") << QRect(0, 0, 1280, 720) << wanted;
        QTest::newRow("1024x768 less a taskbar") << QRect(0, 0, 1024, 728) << QRect(0, 0, 1024, 720);
        // The height of 720 exceeds 568, so the window moves to the area's corner and is cut to
        // 568; its width of 1280 fits within 1366 and stays.
        QTest::newRow("1366x600, panel on top") << QRect(0, 32, 1366, 568) << QRect(0, 32, 1280, 568);
        QTest::newRow("800x480 second screen") << QRect(1920, 0, 800, 480) << QRect(1920, 0, 800, 480);
        QTest::newRow("unknown area") << QRect() << wanted;
    }
    void windowFitsASmallScreen()
    {
        QFETCH(QRect, available);
        QTEST(host::Win32Window::FitToAvailable(QRect(10, 10, 1280, 720), available), "placed");
    }

    void argumentsDropTheProgramName()
    {
        char program[] = "platteraapp";
        char first[] = "--flag";
        char second[] = "two words";
        char *argv[] = {program, first, second, nullptr};
        const auto arguments = host::CommandLineArgumentsUtf8(3, argv);
        QCOMPARE(arguments, (std::vector<std::string>{"--flag", "two words"}));
        // The count decides, not the closing null: with 1, the two further arguments are ignored.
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
        // One bad unit empties the whole result, the valid letter included.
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
