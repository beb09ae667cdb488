#include "engine/json_decode.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jsondecode {

namespace {

// Builds the document from the parser's events without recursion, like the library's own builder, with
// two differences that matter for a catalogue of 100,000 records:
// - an object's members are gathered in a list kept for its depth and moved into the object, at its exact
//   size, when it closes. The ordered map's members hold a const key, so a growing map copies every
//   member, nested values and all, each time it doubles; here nothing is copied and no room is left over.
// - members are found through a hash index once an object has more than a few: the ordered map searches
//   its keys one by one, so a frame of 100,000 members would take minutes to decode.
class DomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return put(Json(value)); }
    // Copied at its own size: the parser's buffer keeps its room for the next text.
    bool string(string_t &value) { return put(Json(value)); }
    bool binary(binary_t &value) { return put(Json(std::move(value))); }

    bool start_object(std::size_t)
    {
        Json *object = place(Json::object());
        if (_gathered.size() <= _objectDepth)
            _gathered.emplace_back();
        _open.push_back(Open{object, _objectDepth++, {}});
        return true;
    }
    bool end_object()
    {
        Open &open = _open.back();
        Members &members = _gathered[open.members];
        Json::object_t &object = open.value->get_ref<Json::object_t &>();
        object.reserve(members.size());
        for (auto &[name, value] : members)
            object.Json::object_t::Container::emplace_back(std::move(name), std::move(value));
        members.clear();
        --_objectDepth;
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        _open.push_back(Open{place(Json::array()), kNoMembers, {}});
        return true;
    }
    bool end_array()
    {
        _open.pop_back();
        return true;
    }

    bool key(string_t &name)
    {
        Open &open = _open.back();
        Members &members = _gathered[open.members];
        // A repeated key keeps its first place and takes the last value, as the library does.
        std::size_t at = members.size();
        if (members.size() <= kLinearMembers) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == name) {
                    at = i;
                    break;
                }
        } else {
            if (open.index.empty())
                for (std::size_t i = 0; i < members.size(); ++i)
                    open.index.emplace(members[i].first, i);
            const auto found = open.index.find(name);
            if (found != open.index.end())
                at = found->second;
        }
        if (at == members.size()) {
            if (!open.index.empty())
                open.index.emplace(name, at);
            members.emplace_back(name, nullptr);
        }
        _member = &members[at].second;
        return true;
    }

    [[noreturn]] bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        throw DecodeError("malformed JSON document");
    }

    Json take() { return std::move(_root); }

private:
    static constexpr std::size_t kLinearMembers = 16;

    using Members = std::vector<std::pair<std::string, Json>>;
    static constexpr std::size_t kNoMembers = std::size_t(-1);

    struct Open {
        Json *value;
        std::size_t members; // where an object's are gathered until it closes (kNoMembers for a list)
        std::unordered_map<std::string, std::size_t> index; // key -> member position, for large objects
    };

    // A value's place while its parent is open: a gathered member does not move, since its object takes
    // no member while a value inside it is open.
    Json *place(Json value)
    {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Json &parent = *_open.back().value;
        if (parent.is_array()) {
            parent.get_ref<Json::array_t &>().push_back(std::move(value));
            return &parent.get_ref<Json::array_t &>().back();
        }
        *_member = std::move(value);
        return _member;
    }
    bool put(Json value)
    {
        place(std::move(value));
        return true;
    }

    Json _root;
    std::vector<Open> _open;
    std::vector<Members> _gathered; // by depth among open objects; kept with their room for the next one
    std::size_t _objectDepth = 0;
    Json *_member = nullptr;
};

} // namespace

int nestingDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

Json decode(std::string_view text, std::size_t maxBytes)
{
    if (text.size() > maxBytes)
        throw DecodeError("JSON document too large");
    if (nestingDepth(text) > kMaxDepth)
        throw DecodeError("JSON document nested too deeply");
    DomBuilder builder;
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception &) {
        throw DecodeError("malformed JSON document");
    }
    return builder.take();
}

Json decodeOrDiscarded(std::string_view text, std::size_t maxBytes) noexcept
{
    try {
        return decode(text, maxBytes);
    } catch (...) {
        return Json(Json::value_t::discarded);
    }
}

} // namespace jsondecode
