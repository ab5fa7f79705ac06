#pragma once
// Typed reading of our records out of JSON, either from text (files, layout-store values,
// model replies, event payloads) or from a value that the framework has already parsed
// (command arguments).
//
// Both sources become one stream of tokens that the typed readers walk in order. From
// text the tokens come from nlohmann's SAX parser, in text order with their byte spans,
// duplicate keys kept; a syntax error, a byte-order mark or too deep nesting becomes an
// error token at the place it happened, so the first failure in the text is the one
// reported, whether it is a typed failure or a syntax one. From a value the objects'
// members come in ascending byte order of their keys (nlohmann keeps them sorted) and
// nothing carries a position.
//
// Failure texts are fixed: the page and the stored files have always seen them, and
// callers compare or show them. Nothing here throws, except allocation failure; the
// ReadFrom* entry points turn even that into an error value.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::records {

enum class TokenKind : std::uint8_t {
    kBeginObject,
    kEndObject,
    kBeginArray,
    kEndArray,
    kKey,
    kString,
    kBool,
    kNull,
    kSigned,
    kUnsigned,
    kFloat,
    kError,  // `text` holds the whole failure message, position included
    kEnd,    // after the top-level value
};

struct Token {
    TokenKind kind = TokenKind::kEnd;
    bool boolean = false;
    // The number of a kSigned, kUnsigned or kFloat token, by its kind. Shared, since
    // large records make long token lists.
    union {
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue;
        double floatValue;
    };
    std::string text;  // a string's or key's decoded text, or an error message
    // Byte span in the source text (text source only).
    std::size_t start = 0;
    std::size_t end = 0;
    // Members or elements of a container (value source only).
    std::size_t count = 0;
};

class JsonReader {
public:
    // `text` must outlive the reader.
    static JsonReader FromText(std::string_view text);
    static JsonReader FromValue(const nlohmann::json& value);

    const Token& Peek() const noexcept { return m_tokens[m_next]; }
    void Consume() noexcept;
    bool FromTextSource() const noexcept { return m_fromText; }

    // Skips one whole value, however deep (never recursing).
    Status SkipValue();
    // After the top-level value: only whitespace may follow it.
    Status Finish() const;

    // "invalid type: {found}, expected {expected}" about the next token; an error token is
    // reported as itself instead.
    Error InvalidType(std::string_view expected) const;
    // A failure placed right after the last consumed token (where a streaming reader
    // stands when it notices it): invalid values, unknown variants, missing and duplicate
    // fields, short arrays.
    Error Fail(std::string message) const;
    // An array form with more elements than the record has fields; `given` is the
    // number of elements of a value's array.
    Error TooManyElements(std::size_t given) const;

    // {found} of the failure texts for a token.
    static std::string Describe(const Token& token);

private:
    JsonReader() = default;
    Error At(std::string message, std::size_t offset) const;

    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    std::size_t m_lastEnd = 0;
    std::string_view m_text;
    bool m_fromText = false;
};

// Primitive field types.
Status ReadValue(JsonReader& reader, std::string& out);
Status ReadValue(JsonReader& reader, bool& out);
Status ReadValue(JsonReader& reader, std::uint32_t& out);
Status ReadValue(JsonReader& reader, std::uint64_t& out);
Status ReadValue(JsonReader& reader, std::int32_t& out);
Status ReadValue(JsonReader& reader, std::int64_t& out);
Status ReadValue(JsonReader& reader, float& out);

// `null` is absent; anything else is read as T.
template <class T>
Status ReadValue(JsonReader& reader, std::optional<T>& out) {
    if (reader.Peek().kind == TokenKind::kNull) {
        reader.Consume();
        out.reset();
        return {};
    }
    T value{};
    if (auto read = ReadValue(reader, value); !read) return read;
    out = std::move(value);
    return {};
}

// A JSON array only; the first failing element fails the whole list.
template <class T>
Status ReadValue(JsonReader& reader, std::vector<T>& out) {
    if (reader.Peek().kind != TokenKind::kBeginArray) return reader.InvalidType("a sequence");
    reader.Consume();
    out.clear();
    while (reader.Peek().kind != TokenKind::kEndArray) {
        T element{};
        if (auto read = ReadValue(reader, element); !read) return read;
        out.push_back(std::move(element));
    }
    reader.Consume();
    return {};
}

// A fixed text: a JSON string equal to one of `texts`, or a one-member object whose key is
// one and whose value is null. Sets `index` to the matching entry of `texts`.
Status ReadVariant(JsonReader& reader, std::span<const std::string_view> texts, std::size_t& index);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string ListAlternatives(std::span<const std::string_view> texts);

// Rust-style debug quoting: quotes, backslashes and control characters escaped, the rest as it is.
std::string QuotedForMessage(std::string_view text);

namespace detail {

// Reads one whole T from the reader that `makeReader` builds; the reader's own failures
// are values, and anything the parser throws becomes "<what>: <cause>".
template <class T, class MakeReader>
Result<T> ReadWhole(MakeReader makeReader, const char* what) {
    try {
        JsonReader reader = makeReader();
        T out{};
        if (auto read = ReadValue(reader, out); !read) return std::move(read).takeError();
        if (auto finished = reader.Finish(); !finished) return std::move(finished).takeError();
        return out;
    } catch (const std::exception& e) {
        return Err(std::string(what) + ": " + e.what());
    }
}

}  // namespace detail

template <class T>
Result<T> ReadFromValue(const nlohmann::json& value) {
    return detail::ReadWhole<T>([&] { return JsonReader::FromValue(value); }, "Failed to read JSON value");
}

template <class T>
Result<T> ReadFromText(std::string_view text) {
    return detail::ReadWhole<T>([&] { return JsonReader::FromText(text); }, "Failed to read JSON text");
}

}  // namespace pinnacove::records
