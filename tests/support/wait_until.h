#pragma once

#include "tests/support/await.h"

#include <QTest>

#include <functional>
#include <source_location>

namespace testing {

// Waits, processing events, until `ready` holds, as long as testing::await would (PLATTERA_TEST_AWAIT_S).
// When it runs out the running test function fails there, naming `what`, and false comes back: the caller
// goes no further. For helpers that return something; a test function itself uses QTRY_* or QVERIFY.
inline bool waitUntil(const std::function<bool()> &ready, const char *what,
                      const std::source_location where = std::source_location::current())
{
    if (QTest::qWaitFor(ready, int(detail::awaitLimit().count())))
        return true;
    const QByteArray message = QByteArray("waited for ") + what + ", in vain for "
                               + QByteArray::number(qint64(detail::awaitLimit().count()))
                               + " ms (PLATTERA_TEST_AWAIT_S sets the limit in seconds)";
    QTest::qFail(message.constData(), where.file_name(), int(where.line()));
    return false;
}

} // namespace testing
