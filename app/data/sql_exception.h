#pragma once

#include <stdexcept>
#include <string>

namespace app {

// A failure of the local database: SQLite's own message, its result code and the statement that failed.
class SqlException : public std::runtime_error {
public:
    SqlException(int code, const std::string &message) : std::runtime_error(message), _code(code) {}
    int code() const { return _code; }

private:
    int _code;
};

} // namespace app
