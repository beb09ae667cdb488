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

namespace detail {

std::chrono::milliseconds awaitLimit()
{
    static const std::chrono::milliseconds limit = [] {
        bool ok = false;
        const double seconds = qEnvironmentVariable("PLATTERA_TEST_AWAIT_S").toDouble(&ok);
        return std::chrono::milliseconds(ok && seconds > 0 ? qint64(seconds * 1000) : 30000);
    }();
    return limit;
}

void awaitTimedOut(std::chrono::milliseconds limit, const std::source_location &where)
{
    const QByteArray message = QStringLiteral("the awaited coroutine did not end within %1 ms "
                                              "(PLATTERA_TEST_AWAIT_S sets the limit in seconds)")
                                   .arg(limit.count())
                                   .toUtf8();
    QTest::qFail(message.constData(), where.file_name(), int(where.line()));
    throw AwaitTimedOut{};
}

} // namespace detail

QString fixturesDirectory()
{
    return qEnvironmentVariable("PLATTERA_TEST_FIXTURES");
}

} // namespace testing
