#include "tests/support/test_main.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace testing {

namespace {
std::map<std::string, TestEntry> &registry()
{
    static std::map<std::string, TestEntry> tests;
    return tests;
}
} // namespace

bool registerTest(const char *file, TestEntry entry)
{
    std::string name(file);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    if (!registry().emplace(name, entry).second) {
        std::fprintf(stderr, "two test classes registered as %s\n", name.c_str());
        std::abort();
    }
    return true;
}

std::unique_ptr<QCoreApplication> makeTestApplication(TestApplication kind, int &argc, char **argv)
{
    std::unique_ptr<QCoreApplication> application;
    if (kind == TestApplication::Widgets) {
        application = std::make_unique<QApplication>(argc, argv);
#ifdef QT_KEYPAD_NAVIGATION
        QApplication::setNavigationMode(Qt::NavigationModeNone);
#endif
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    application->setAttribute(Qt::AA_Use96Dpi, true);
    return application;
}

} // namespace testing

int main(int argc, char **argv)
{
    const auto &tests = testing::registry();
    const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fprintf(stderr, "usage: %s <test> [QtTest arguments]\n%s", argv[0],
                     argc > 1 ? "no such test; the tests here are:\n" : "the tests here are:\n");
        for (const auto &[name, entry] : tests)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // A home of its own for each run: tests that run at once (ctest -j) would otherwise share the test-mode
    // folders under ~/.qttest, and one store's refresh removed the pictures another test had just cached.
    // In the working folder (ctest's is the build's), not the temporary folder: some tests check that a file
    // is not kept there.
    QTemporaryDir home(QDir::current().filePath(QStringLiteral("home-XXXXXX")));
    if (home.isValid()) {
        qputenv("HOME", home.path().toUtf8());
        for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(folder, (home.path() + QLatin1Char('/') + QLatin1String(folder)).toUtf8());
    }
    // QtTest sees the usual command line: the program, then its own arguments.
    for (int i = 1; i < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    return found->second(argc, argv);
}
