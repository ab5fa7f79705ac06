#pragma once
// Writing our records as JSON text: compact (command results, event payloads, layout-store
// values, request bodies) or in the indented layout of the icon snapshot files. Members come
// in the order the caller writes them, which for records is their table order; only maps
// and generic values are sorted by key. Writing cannot fail.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinnacove::records {

class JsonWriter {
public:
    enum class Layout : std::uint8_t { kCompact, kPretty };

    explicit JsonWriter(Layout layout = Layout::kCompact) : m_pretty(layout == Layout::kPretty) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);

    void String(std::string_view text);
    void Bool(bool value);
    void Null();
    void Unsigned(std::uint64_t value);
    void Signed(std::int64_t value);
    // Shortest text that reads back to the same value; not finite: null.
    void Float32(float value);
    void Float64(double value);

    // Room for a text of about `bytes`, so that a long one is not copied each time it grows.
    void Reserve(std::size_t bytes) { m_out.reserve(bytes); }

    const std::string& Text() const& { return m_out; }
    std::string Take() && { return std::move(m_out); }

private:
    void BeforeItem();
    void Open(char bracket);
    void Close(char bracket);
    void NewLine();

    std::string m_out;
    std::vector<bool> m_hasItems;  // one per open container
    bool m_afterKey = false;
    bool m_pretty = false;
};

// Appends `text` as a JSON string: only the quotation mark, the backslash and U+0000 to
// U+001F are escaped (\b \t \n \f \r, else \u00xx); malformed UTF-8 becomes U+FFFD so that
// the output is always valid UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

void WriteValue(JsonWriter& writer, const std::string& value);
void WriteValue(JsonWriter& writer, std::string_view value);
void WriteValue(JsonWriter& writer, const char* value) = delete;  // would pick the bool overload
void WriteValue(JsonWriter& writer, bool value);
void WriteValue(JsonWriter& writer, std::uint32_t value);
void WriteValue(JsonWriter& writer, std::uint64_t value);
void WriteValue(JsonWriter& writer, std::int64_t value);
void WriteValue(JsonWriter& writer, float value);

// A generic value; objects with their keys in ascending byte order.
void WriteJsonValue(JsonWriter& writer, const nlohmann::json& value);

template <class T>
void WriteValue(JsonWriter& writer, const std::optional<T>& value) {
    if (value) {
        WriteValue(writer, *value);
    } else {
        writer.Null();
    }
}

template <class T>
void WriteValue(JsonWriter& writer, const std::vector<T>& list) {
    writer.BeginArray();
    for (const T& element : list) WriteValue(writer, element);
    writer.EndArray();
}

// std::map with std::string keys already iterates in ascending byte order.
template <class T>
void WriteValue(JsonWriter& writer, const std::map<std::string, T>& map) {
    writer.BeginObject();
    for (const auto& [key, value] : map) {
        writer.Key(key);
        WriteValue(writer, value);
    }
    writer.EndObject();
}

template <class T>
std::string ToCompactJson(const T& value) {
    JsonWriter writer;
    WriteValue(writer, value);
    return std::move(writer).Take();
}

template <class T>
std::string ToPrettyJson(const T& value) {
    JsonWriter writer(JsonWriter::Layout::kPretty);
    WriteValue(writer, value);
    return std::move(writer).Take();
}

// Compact text of a generic value.
std::string ToCompactJson(const nlohmann::json& value);

}  // namespace pinnacove::records
