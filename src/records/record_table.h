#pragma once
// One table per record says everything about its JSON form: keys and aliases in field
// order, which fields reading requires, which writing leaves out. The generic readers and
// writers below do the rest, so that every record follows the same rules:
//
// - Object form: members in source order (text) or key order (value); exact,
//   case-sensitive keys; unknown keys skipped unread; a field met twice (under any of its
//   keys) fails naming its first key; after the object, the first missing required field
//   in table order fails.
// - Array form: element i is field i; a missing required element fails with its index,
//   missing defaulted elements keep their defaults; more elements than fields fail.
// - Writing: object form only, members in table order.
//
// Only the record .cpp files include this header.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

enum class Presence : std::uint8_t {
    kRequired,         // must be there, in both forms
    kDefaulted,        // a missing key or a missing trailing element keeps the default
    kRequiredInArray,  // a missing key reads as absent, but the array form must hold it
};

enum class Emit : std::uint8_t {
    kAlways,
    kUnlessAbsent,  // an empty optional is left out, key and all
    kUnlessEmpty,   // an empty list or map is left out
};

template <class R>
struct RecordField {
    std::string_view key;
    std::string_view alias1;
    std::string_view alias2;
    Presence presence = Presence::kRequired;
    Emit emit = Emit::kAlways;
    Status (*read)(JsonReader&, R&) = nullptr;
    void (*write)(JsonWriter&, const R&) = nullptr;
    bool (*vacant)(const R&) = nullptr;
    // Set for a text that names a path: true when the text holds a NUL, where a system call
    // would stop reading the path.
    bool (*holdsNul)(const R&) = nullptr;

    bool Matches(std::string_view name) const {
        return name == key || (!alias1.empty() && name == alias1) || (!alias2.empty() && name == alias2);
    }
};

template <auto Member>
struct MemberOf;
template <class R, class T, T R::*Member>
struct MemberOf<Member> {
    using Record = R;
    using Type = T;
};

template <class T>
bool IsVacant(const std::optional<T>& value) {
    return !value.has_value();
}
template <class T>
bool IsVacant(const std::vector<T>& value) {
    return value.empty();
}
template <class T>
bool IsVacant(const std::map<std::string, T>& value) {
    return value.empty();
}
template <class T>
bool IsVacant(const T&) {
    return false;
}

// A field that is read and written. `R` may name a record derived from the member's class.
template <auto Member, class R = typename MemberOf<Member>::Record>
constexpr RecordField<R> Field(std::string_view key, Presence presence, Emit emit = Emit::kAlways,
                               std::string_view alias1 = {}, std::string_view alias2 = {}) {
    return {key,
            alias1,
            alias2,
            presence,
            emit,
            [](JsonReader& reader, R& record) { return ReadValue(reader, record.*Member); },
            [](JsonWriter& writer, const R& record) { WriteValue(writer, record.*Member); },
            [](const R& record) { return IsVacant(record.*Member); }};
}

// A field of a record that is only read.
template <auto Member, class R = typename MemberOf<Member>::Record>
constexpr RecordField<R> InField(std::string_view key, Presence presence, std::string_view alias1 = {},
                                 std::string_view alias2 = {}) {
    return {key,      alias1,        alias2,
            presence, Emit::kAlways, [](JsonReader& reader, R& record) { return ReadValue(reader, record.*Member); },
            nullptr,  nullptr};
}

// A text field of a record that is only read and names a path; a NUL in it fails the read.
template <auto Member, class R = typename MemberOf<Member>::Record>
constexpr RecordField<R> PathInField(std::string_view key, Presence presence) {
    RecordField<R> field = InField<Member, R>(key, presence);
    field.holdsNul = [](const R& record) { return (record.*Member).find('\0') != std::string::npos; };
    return field;
}

// A field of a record that is only written.
template <auto Member, class R = typename MemberOf<Member>::Record>
constexpr RecordField<R> OutField(std::string_view key, Emit emit = Emit::kAlways) {
    return {key,
            {},
            {},
            Presence::kRequired,
            emit,
            nullptr,
            [](JsonWriter& writer, const R& record) { WriteValue(writer, record.*Member); },
            [](const R& record) { return IsVacant(record.*Member); }};
}

template <class R>
Status ReadField(JsonReader& reader, R& out, const RecordField<R>& field) {
    if (auto read = field.read(reader, out); !read) return read;
    if (field.holdsNul && field.holdsNul(out))
        return reader.Fail("the path `" + std::string(field.key) + "` contains a NUL character");
    return {};
}

template <class R, std::size_t N>
Status ReadRecord(JsonReader& reader, R& out, std::string_view name, const std::array<RecordField<R>, N>& fields) {
    const Token& first = reader.Peek();
    if (first.kind == TokenKind::kBeginObject) {
        reader.Consume();
        std::array<bool, N> seen{};
        for (;;) {
            const Token& token = reader.Peek();
            if (token.kind == TokenKind::kEndObject) {
                reader.Consume();
                break;
            }
            if (token.kind != TokenKind::kKey) return reader.InvalidType("a key");  // an error token
            std::size_t index = 0;
            while (index < fields.size() && !fields[index].Matches(token.text)) ++index;
            reader.Consume();
            if (index == fields.size()) {
                if (auto skipped = reader.SkipValue(); !skipped) return skipped;
                continue;
            }
            if (seen[index]) return reader.Fail("duplicate field `" + std::string(fields[index].key) + "`");
            seen[index] = true;
            if (auto read = ReadField(reader, out, fields[index]); !read) return read;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!seen[i] && fields[i].presence == Presence::kRequired) {
                return reader.Fail("missing field `" + std::string(fields[i].key) + "`");
            }
        }
        return {};
    }
    if (first.kind == TokenKind::kBeginArray) {
        const std::size_t given = first.count;
        reader.Consume();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (reader.Peek().kind == TokenKind::kEndArray) {
                if (fields[i].presence == Presence::kDefaulted) continue;
                reader.Consume();
                const std::size_t n = fields.size();
                return reader.Fail("invalid length " + std::to_string(i) + ", expected struct " + std::string(name) +
                                   " with " + std::to_string(n) + (n == 1 ? " element" : " elements"));
            }
            if (auto read = ReadField(reader, out, fields[i]); !read) return read;
        }
        if (reader.Peek().kind != TokenKind::kEndArray) return reader.TooManyElements(given);
        reader.Consume();
        return {};
    }
    return reader.InvalidType("struct " + std::string(name));
}

// The members of `value`, without the braces, so that a record can extend another one.
template <class R, std::size_t N>
void WriteMembers(JsonWriter& writer, const R& value, const std::array<RecordField<R>, N>& fields) {
    for (const RecordField<R>& field : fields) {
        if (field.emit != Emit::kAlways && field.vacant(value)) continue;
        writer.Key(field.key);
        field.write(writer, value);
    }
}

template <class R, std::size_t N>
void WriteRecord(JsonWriter& writer, const R& value, const std::array<RecordField<R>, N>& fields) {
    writer.BeginObject();
    WriteMembers(writer, value, fields);
    writer.EndObject();
}

// Fixed texts: one row per accepted text, in the order failure messages list them. Several
// rows may share a value (aliases); the first row of a value is the text written for it.
template <class E>
struct EnumText {
    std::string_view text;
    E value;
};

template <class E, std::size_t N>
Status ReadEnum(JsonReader& reader, E& out, const std::array<EnumText<E>, N>& table) {
    std::array<std::string_view, N> texts;
    for (std::size_t i = 0; i < N; ++i) texts[i] = table[i].text;
    std::size_t index = 0;
    if (auto read = ReadVariant(reader, texts, index); !read) return read;
    out = table[index].value;
    return {};
}

template <class E, std::size_t N>
std::string_view EnumTextOf(E value, const std::array<EnumText<E>, N>& table) {
    for (const EnumText<E>& row : table) {
        if (row.value == value) return row.text;
    }
    return table[0].text;  // unreachable for a value of the enumeration
}

}  // namespace pinnacove::records
