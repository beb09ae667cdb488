#include "tests/support/test_support.h"

#include <QtTest>

namespace testing {

std::unique_ptr<devserver::DevServer> startDevServer()
{
    auto server = std::make_unique<devserver::DevServer>();
    if (!server->listen(0))
        qFatal("devserver could not listen on loopback");
    return server;
}

QString fixturesDirectory()
{
    return qEnvironmentVariable("PLATTERA_TEST_FIXTURES");
}

void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace testing
