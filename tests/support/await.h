#pragma once

#include "tests/support/await_timed_out.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>

namespace testing {

namespace detail {

// What an await leaves behind; shared with the coroutine that drives it, so a coroutine that ends after
// its await gave up writes into this and not into a stack frame long gone.
template <typename T>
struct AwaitOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<AwaitOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

// How long one await may take: PLATTERA_TEST_AWAIT_S seconds, 30 when it is not set.
inline std::chrono::milliseconds awaitLimit()
{
    static const std::chrono::milliseconds limit = [] {
        bool ok = false;
        const double seconds = qEnvironmentVariable("PLATTERA_TEST_AWAIT_S").toDouble(&ok);
        return std::chrono::milliseconds(ok && seconds > 0 ? qint64(seconds * 1000) : 30000);
    }();
    return limit;
}

// Records the failure of the running test function (a tool only says it), then throws AwaitTimedOut to
// leave it.
[[noreturn]] inline void awaitTimedOut(std::chrono::milliseconds limit, const std::source_location &where)
{
    const QByteArray message = QStringLiteral("the awaited coroutine did not end within %1 ms "
                                              "(PLATTERA_TEST_AWAIT_S sets the limit in seconds)")
                                   .arg(limit.count())
                                   .toUtf8();
    if (reportAwaitTimeout)
        reportAwaitTimeout(message.constData(), where.file_name(), int(where.line()));
    else
        qCritical("%s at %s:%d", message.constData(), where.file_name(), int(where.line()));
    throw AwaitTimedOut{};
}

} // namespace detail

// Runs a coroutine to its end on a nested event loop, as the UI thread would, and rethrows what it threw.
// A coroutine that has not ended within the limit fails the test function with a message.
template <typename T>
T await(QCoro::Task<T> &&task, std::chrono::milliseconds limit = detail::awaitLimit(),
        const std::source_location where = std::source_location::current())
{
    const auto outcome = std::make_shared<detail::AwaitOutcome<T>>();
    detail::drive<T>(std::move(task), outcome);
    if (!outcome->done) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(limit);
        outcome->loop = &loop;
        loop.exec();
        outcome->loop = nullptr;
        if (!outcome->done)
            detail::awaitTimedOut(limit, where);
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace testing
