#pragma once

#include "devserver/dev_server.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testing {

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                    QEventLoop &loop)
{
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> drive(QCoro::Task<> &task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs a coroutine to its end on a nested event loop, as the UI thread would, and rethrows what it threw.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::drive(task, result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<> &&task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::drive(task, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The demo owner's store in the devserver's demo data.
inline const std::string kDemoStoreId = "051f56b0-cb81-5a02-97dc-544917d7faca";
inline const QString kDemoStore = QString::fromStdString(kDemoStoreId);

// A devserver on a free loopback port, for the lifetime of the object.
std::unique_ptr<devserver::DevServer> startDevServer();

// Folder of the checked-in fixtures of the test's own folder.
QString fixturesDirectory();

} // namespace testing
