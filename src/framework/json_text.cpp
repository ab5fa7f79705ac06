#include "framework/json_text.h"

#include <exception>
#include <utility>
#include <vector>

namespace pinnacove::framework {
namespace {

using json = nlohmann::json;

// Builds the value from nlohmann's parse events. `m_open` holds the containers being filled
// (each pointer stays valid: a container only grows while it is the innermost one). Inside a
// container that opened too deep, `m_skipping` counts the open levels and every event is
// dropped until it closes again.
class BoundedBuilder {
public:
    explicit BoundedBuilder(std::size_t maxDepth) : m_maxDepth(maxDepth == 0 ? 1 : maxDepth) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(json::number_integer_t value) { return Add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return Add(value); }
    bool string(json::string_t& value) { return Add(std::move(value)); }
    bool binary(json::binary_t& value) { return Add(json::binary(std::move(value))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& name) {
        if (m_skipping == 0) m_key = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        Fail(error.what());
        return false;
    }

    // The first failure in text order is the one reported.
    void Fail(std::string text) {
        if (m_result.error.empty()) m_result.error = std::move(text);
    }

    // The result once the parser is done; `complete` says whether it read the whole text.
    JsonText Finish(bool complete) {
        m_result.value = complete ? std::move(m_root) : json();
        return std::move(m_result);
    }

private:
    json* Place(json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }

    bool Add(json value) {
        if (m_skipping == 0) Place(std::move(value));
        return true;
    }

    bool Open(json container) {
        if (m_skipping > 0 || m_open.size() >= m_maxDepth) {
            if (!m_result.tooDeep) Fail(NestingLimitText(m_maxDepth));
            m_result.tooDeep = true;
            ++m_skipping;
            return true;
        }
        m_open.push_back(Place(std::move(container)));
        return true;
    }

    bool Close() {
        if (m_skipping > 0) {
            --m_skipping;
        } else if (!m_open.empty()) {
            m_open.pop_back();
        }
        return true;
    }

    const std::size_t m_maxDepth;
    json m_root;
    std::vector<json*> m_open;
    std::size_t m_skipping = 0;
    std::string m_key;
    JsonText m_result;
};

}  // namespace

std::string NestingLimitText(std::size_t maxDepth) {
    return "recursion limit exceeded: arrays and objects nest at most " + std::to_string(maxDepth) + " levels deep";
}

JsonText ReadJsonText(std::string_view text, std::size_t maxDepth) {
    BoundedBuilder builder(maxDepth);
    bool complete = false;
    try {
        complete = json::sax_parse(text.data(), text.data() + text.size(), &builder);
    } catch (const std::exception& e) {
        // Only allocation failure gets here; the parser reports syntax errors as events.
        builder.Fail(e.what());
    }
    return builder.Finish(complete);
}

}  // namespace pinnacove::framework
