#pragma once

#include "engine/json.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

// The one way to decode JSON that comes from outside the process: back-end replies, realtime frames,
// push data, receipt maps, files read back. Nesting and size are checked by a flat scan before the
// parser runs, so a hostile document cannot exhaust the stack; real records nest a few levels.
namespace jsondecode {

inline constexpr int kMaxDepth = 256;
inline constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

// Says what was wrong, never what the document held.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects, counted without recursion; stops counting past `limit`.
int nestingDepth(std::string_view text, int limit = kMaxDepth);

// The document, or DecodeError when it is malformed, nested deeper than kMaxDepth or larger than
// maxBytes.
Json decode(std::string_view text, std::size_t maxBytes = kMaxBytes);

// Like decode(), but a document that cannot be decoded gives a discarded value
// (`is_discarded()`), as Json::parse(text, nullptr, false) does.
Json decodeOrDiscarded(std::string_view text, std::size_t maxBytes = kMaxBytes) noexcept;

} // namespace jsondecode
