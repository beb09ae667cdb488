#pragma once

// A folder's tests share one program: each test file registers its class under the file's base name
// ("tst_receipt_data") and the program runs the class its first argument names:
//   tests/bin/tests_printing tst_receipt_data -v2
// The application is made as QTEST_MAIN / QTEST_GUILESS_MAIN would make it.

#include "tests/support/await_timed_out.h"

#include <QTest>

#include <memory>

namespace testing {

enum class TestApplication { Widgets, Core };
using TestEntry = int (*)(int &argc, char **argv);

bool registerTest(const char *file, TestEntry entry);
std::unique_ptr<QCoreApplication> makeTestApplication(TestApplication kind, int &argc, char **argv);

template <typename T>
int runTest(TestApplication kind, int &argc, char **argv, const char *file, const char *buildDir)
{
    QTest::Internal::callInitMain<T>();
    const std::unique_ptr<QCoreApplication> application = makeTestApplication(kind, argc, argv);
    T test;
    QTest::setMainSourcePath(file, buildDir);
    detail::reportAwaitTimeout = [](const char *message, const char *source, int line) {
        QTest::qFail(message, source, line);
    };
    try {
        return QTest::qExec(&test, argc, argv);
    } catch (const AwaitTimedOut &) {
        return 1;
    }
}

} // namespace testing

#ifdef QT_TESTCASE_BUILDDIR
#define PLATTERA_TEST_BUILDDIR QT_TESTCASE_BUILDDIR
#else
#define PLATTERA_TEST_BUILDDIR nullptr
#endif

#define PLATTERA_TEST_REGISTER(TestObject, kind)                                                              \
    [[maybe_unused]] static const bool platteraTestRegistered_##TestObject =                                  \
        ::testing::registerTest(__FILE__, [](int &argc, char **argv) {                                        \
            return ::testing::runTest<TestObject>(kind, argc, argv, __FILE__, PLATTERA_TEST_BUILDDIR);        \
        });

#define PLATTERA_TEST_MAIN(TestObject) PLATTERA_TEST_REGISTER(TestObject, ::testing::TestApplication::Widgets)
#define PLATTERA_TEST_GUILESS_MAIN(TestObject) PLATTERA_TEST_REGISTER(TestObject, ::testing::TestApplication::Core)
