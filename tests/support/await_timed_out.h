#pragma once

namespace testing {

// Thrown by testing::await when its coroutine runs out of time, once the test function's failure is
// recorded. Not a std::exception, so a test that expects the code to throw does not take it for the
// code's error. QtTest goes no further after an exception: the program ends there with the failure
// told, instead of hanging until ctest kills it.
struct AwaitTimedOut {};

namespace detail {
// Records the failure of the running test function; a test program installs QtTest's, a tool none.
inline void (*reportAwaitTimeout)(const char *message, const char *file, int line) = nullptr;
} // namespace detail

} // namespace testing
