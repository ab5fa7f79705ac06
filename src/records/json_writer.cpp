#include "records/json_writer.h"

#include <cmath>

#include "base/unicode.h"
#include "records/float_text.h"

namespace pinnacove::records {

namespace {

// Written as it is inside a JSON string.
constexpr bool IsPlainAscii(unsigned char byte) {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Runs of printable ASCII go in whole: picture data URIs are megabytes of nothing else.
        std::size_t plain = i;
        while (plain < text.size() && IsPlainAscii(static_cast<unsigned char>(text[plain]))) ++plain;
        if (plain != i) {
            out.append(text, i, plain - i);
            i = plain;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t begin = i;
            const char32_t cp = unicode::DecodeUtf8(text, i);
            if (cp == 0xFFFD && i == begin + 1) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(text, begin, i - begin);
            }
            continue;
        }
        ++i;
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += static_cast<char>(byte);
                }
        }
    }
    out += '"';
}

void JsonWriter::NewLine() {
    m_out += '\n';
    m_out.append(2 * m_hasItems.size(), ' ');
}

void JsonWriter::BeforeItem() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasItems.empty()) return;
    if (m_hasItems.back()) m_out += ',';
    m_hasItems.back() = true;
    if (m_pretty) NewLine();
}

void JsonWriter::Open(char bracket) {
    BeforeItem();
    m_out += bracket;
    m_hasItems.push_back(false);
}

void JsonWriter::Close(char bracket) {
    const bool hadItems = !m_hasItems.empty() && m_hasItems.back();
    if (!m_hasItems.empty()) m_hasItems.pop_back();
    if (m_pretty && hadItems) NewLine();
    m_out += bracket;
}

void JsonWriter::BeginObject() {
    Open('{');
}
void JsonWriter::EndObject() {
    Close('}');
}
void JsonWriter::BeginArray() {
    Open('[');
}
void JsonWriter::EndArray() {
    Close(']');
}

void JsonWriter::Key(std::string_view key) {
    BeforeItem();
    AppendJsonString(m_out, key);
    m_out += m_pretty ? ": " : ":";
    m_afterKey = true;
}

void JsonWriter::String(std::string_view text) {
    BeforeItem();
    AppendJsonString(m_out, text);
}

void JsonWriter::Bool(bool value) {
    BeforeItem();
    m_out += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeItem();
    m_out += "null";
}

void JsonWriter::Unsigned(std::uint64_t value) {
    BeforeItem();
    m_out += std::to_string(value);
}

void JsonWriter::Signed(std::int64_t value) {
    BeforeItem();
    m_out += std::to_string(value);
}

void JsonWriter::Float32(float value) {
    BeforeItem();
    m_out += std::isfinite(value) ? FormatFloat32(value) : "null";
}

void JsonWriter::Float64(double value) {
    BeforeItem();
    m_out += std::isfinite(value) ? FormatFloat64(value) : "null";
}

void WriteValue(JsonWriter& writer, const std::string& value) {
    writer.String(value);
}
void WriteValue(JsonWriter& writer, std::string_view value) {
    writer.String(value);
}
void WriteValue(JsonWriter& writer, bool value) {
    writer.Bool(value);
}
void WriteValue(JsonWriter& writer, std::uint32_t value) {
    writer.Unsigned(value);
}
void WriteValue(JsonWriter& writer, std::uint64_t value) {
    writer.Unsigned(value);
}
void WriteValue(JsonWriter& writer, std::int64_t value) {
    writer.Signed(value);
}
void WriteValue(JsonWriter& writer, float value) {
    writer.Float32(value);
}

void WriteJsonValue(JsonWriter& writer, const nlohmann::json& root) {
    using json = nlohmann::json;
    // Iterative: a generic value may come from outside and nest arbitrarily deep.
    struct Frame {
        const json* container;
        json::const_iterator it;
    };
    std::vector<Frame> frames;
    const auto scalar = [&](const json& value) {
        switch (value.type()) {
            case json::value_t::string:
                writer.String(value.get_ref<const std::string&>());
                break;
            case json::value_t::boolean:
                writer.Bool(value.get<bool>());
                break;
            case json::value_t::number_integer:
                writer.Signed(value.get<std::int64_t>());
                break;
            case json::value_t::number_unsigned:
                writer.Unsigned(value.get<std::uint64_t>());
                break;
            case json::value_t::number_float:
                writer.Float64(value.get<double>());
                break;
            case json::value_t::binary:
                writer.BeginArray();
                for (const std::uint8_t byte : value.get_binary()) writer.Unsigned(byte);
                writer.EndArray();
                break;
            default:
                writer.Null();
                break;
        }
    };
    const auto visit = [&](const json& value) {
        if (value.is_object()) {
            writer.BeginObject();
            frames.push_back({&value, value.cbegin()});
        } else if (value.is_array()) {
            writer.BeginArray();
            frames.push_back({&value, value.cbegin()});
        } else {
            scalar(value);
        }
    };
    visit(root);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const json& container = *frame.container;
        if (frame.it == container.cend()) {
            if (container.is_object()) {
                writer.EndObject();
            } else {
                writer.EndArray();
            }
            frames.pop_back();
            continue;
        }
        const auto it = frame.it++;
        if (container.is_object()) writer.Key(it.key());
        visit(*it);  // may grow `frames`
    }
}

std::string ToCompactJson(const nlohmann::json& value) {
    JsonWriter writer;
    WriteJsonValue(writer, value);
    return std::move(writer).Take();
}

}  // namespace pinnacove::records
