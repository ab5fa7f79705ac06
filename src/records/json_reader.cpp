#include "records/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/text_encoding.h"
#include "base/unicode.h"
#include "framework/json_text.h"
#include "records/float_text.h"

namespace pinnacove::records {
namespace {

using json = nlohmann::json;

// Arrays and objects nest at most this deep, the record itself included; one more level
// fails. Skipped values count too, so a hostile file cannot make any reader go deeper. The
// framework reads a page's JSON text into values with the same bound.
constexpr std::size_t kMaxDepth = framework::kMaxJsonDepth;

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && IsJsonSpace(text[i])) ++i;
    return i;
}

// " at line L column C", where the column counts the bytes of the line up to `offset`
// (so it names the last byte read, and is 0 at the very start of a line).
std::string PositionSuffix(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    const auto line = 1 + std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n');
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - lineStart);
}

// A syntax failure: its message and the offset its position is computed from.
struct Failure {
    std::string message;
    std::size_t offset;
};

// A failure at the byte at `i`, which the reader looked at without taking.
Failure AtByte(std::string_view text, std::string message, std::size_t i) {
    return {std::move(message), std::min(i + 1, text.size())};
}

Failure AtEnd(std::string_view text, std::string message) {
    return {std::move(message), text.size()};
}

// nlohmann tells us that a string starting at `q` is malformed; find out how, for a
// message in our own wording.
Failure StringFailure(std::string_view text, std::size_t q) {
    const auto eof = [&] { return AtEnd(text, "EOF while parsing a string"); };
    std::size_t i = q + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') return AtByte(text, "expected value", q);
        if (c == '\\') {
            if (++i >= text.size()) return eof();
            const char escape = text[i];
            if (escape == '"' || escape == '\\' || escape == '/' || escape == 'b' || escape == 'f' || escape == 'n' ||
                escape == 'r' || escape == 't') {
                ++i;
                continue;
            }
            if (escape != 'u') return {"invalid escape", i + 1};
            const auto readHex = [&](std::size_t at, unsigned& value) -> std::optional<Failure> {
                value = 0;
                for (std::size_t j = 0; j < 4; ++j) {
                    if (at + j >= text.size()) return eof();
                    const char h = text[at + j];
                    if (!IsHexDigit(h)) return Failure{"invalid escape", at + j + 1};
                    value = value * 16 + static_cast<unsigned>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                return std::nullopt;
            };
            unsigned unit = 0;
            if (auto bad = readHex(i + 1, unit)) return *bad;
            i += 5;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return {"lone leading surrogate in hex escape", i};
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i >= text.size()) return eof();
                if (text[i] != '\\' || i + 1 >= text.size() || text[i + 1] != 'u') {
                    return {"unexpected end of hex escape", i + 1};
                }
                unsigned low = 0;
                if (auto bad = readHex(i + 2, low)) return *bad;
                i += 6;
                if (low < 0xDC00 || low > 0xDFFF) return {"lone leading surrogate in hex escape", i};
            }
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            return {"control character (\\u0000-\\u001F) found while parsing a string", i + 1};
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::size_t next = i;
            const char32_t cp = unicode::DecodeUtf8(text, next);
            if (cp == 0xFFFD && next == i + 1) return {"invalid unicode code point", i + 1};
            i = next;
            continue;
        }
        ++i;
    }
    return eof();
}

Failure NumberFailure(std::string_view text, std::size_t q) {
    const auto eof = [&] { return AtEnd(text, "EOF while parsing a value"); };
    std::size_t i = q;
    if (text[i] == '-') ++i;
    if (i >= text.size()) return eof();
    if (text[i] == '0') {
        ++i;
        if (i < text.size() && IsDigit(text[i])) return AtByte(text, "invalid number", i);
    } else if (IsDigit(text[i])) {
        while (i < text.size() && IsDigit(text[i])) ++i;
    } else {
        return AtByte(text, "invalid number", i);
    }
    if (i < text.size() && text[i] == '.') {
        if (++i >= text.size()) return eof();
        if (!IsDigit(text[i])) return AtByte(text, "invalid number", i);
        while (i < text.size() && IsDigit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= text.size()) return eof();
        if (!IsDigit(text[i])) return AtByte(text, "invalid number", i);
        while (i < text.size() && IsDigit(text[i])) ++i;
    }
    // Well-formed, so nlohmann refused it for overflowing a double.
    return {"number out of range", i};
}

// A value was expected at `q` and nlohmann could not read one there.
Failure ValueFailure(std::string_view text, std::size_t q) {
    if (q >= text.size()) return AtEnd(text, "EOF while parsing a value");
    const char c = text[q];
    if (c == '"') return StringFailure(text, q);
    if (c == '-' || IsDigit(c)) return NumberFailure(text, q);
    const std::string_view literal = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : "";
    for (std::size_t k = 1; k < literal.size(); ++k) {
        if (q + k >= text.size()) return AtEnd(text, "EOF while parsing a value");
        if (text[q + k] != literal[k]) return AtByte(text, "expected ident", q + k);
    }
    return AtByte(text, "expected value", q);
}

// Where a string token starting at `start` ends (one past its closing quote). Only used
// on strings that nlohmann has accepted.
std::size_t StringEnd(std::string_view text, std::size_t start) {
    std::size_t i = start + 1;
    while (i < text.size()) {
        if (text[i] == '\\') {
            i += 2;
        } else if (text[i] == '"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Where a number token starting at `start` ends, by the JSON number grammar. nlohmann
// stops a number the same way and reads what follows as the next token.
std::size_t NumberEnd(std::string_view text, std::size_t start) {
    std::size_t i = start;
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else {
        while (i < text.size() && IsDigit(text[i])) ++i;
    }
    if (i + 1 < text.size() && text[i] == '.' && IsDigit(text[i + 1])) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            i = j;
            while (i < text.size() && IsDigit(text[i])) ++i;
        }
    }
    return i;
}

// How many tokens well-formed `text` gives: one per key (a colon), one per value (a
// comma, an opening bracket, or the top-level value) and one per closing bracket. Strings
// are stepped over, so their commas do not count. Reserving this once saves the token
// list's repeated growth, which dominated the reading of large stored records.
std::size_t EstimatedTokenCount(std::string_view text) {
    std::size_t count = 2;  // the top-level value and the final end token
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case ',':
            case ':':
                ++count;
                break;
            case '[':
            case '{':
                count += 2;
                break;
            default:
                break;
        }
    }
    return count;
}

// Malformed text can promise more tokens than the parser will ever reach (a long run of
// opening brackets stops at the depth limit), so the reservation is bounded; past it the
// list grows as usual.
constexpr std::size_t kMaxReservedTokens = std::size_t{1} << 18;

// Receives nlohmann's SAX events and keeps them as tokens with their byte spans. The
// spans are found from the text itself: between two tokens there is only whitespace and
// at most one separator, and nlohmann has already checked each token's shape.
class TokenCollector {
public:
    TokenCollector(std::string_view text, std::vector<Token>& tokens) : m_text(text), m_tokens(tokens) {}

    bool null() { return Scalar(MakeToken(TokenKind::kNull, 4)); }
    bool boolean(bool value) {
        Token token = MakeToken(TokenKind::kBool, value ? 4 : 5);
        token.boolean = value;
        return Scalar(std::move(token));
    }
    bool number_integer(json::number_integer_t value) {
        Token token = NumberToken(TokenKind::kSigned);
        token.signedValue = value;
        return Number(std::move(token));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        Token token = NumberToken(TokenKind::kUnsigned);
        token.unsignedValue = value;
        return Number(std::move(token));
    }
    bool number_float(json::number_float_t value, const json::string_t& raw) {
        Token token = NumberToken(TokenKind::kFloat);
        // Read the digits again with from_chars: correctly rounded on every platform,
        // where the C library's strtod behind nlohmann may not be.
        double exact = 0;
        const auto parsed = std::from_chars(raw.data(), raw.data() + raw.size(), exact);
        token.floatValue = parsed.ec == std::errc() ? exact : value;
        return Number(std::move(token));
    }
    bool string(json::string_t& value) {
        Token token = MakeToken(TokenKind::kString, 0);
        token.end = StringEnd(m_text, token.start);
        token.text = std::move(value);
        return Scalar(std::move(token));
    }
    bool binary(json::binary_t&) { return false; }  // never produced from JSON text
    bool key(json::string_t& value) {
        Token token = MakeToken(TokenKind::kKey, 0);
        token.end = StringEnd(m_text, token.start);
        token.text = std::move(value);
        Push(std::move(token), Last::kKey);
        return true;
    }
    bool start_object(std::size_t) { return Open(TokenKind::kBeginObject, false); }
    bool start_array(std::size_t) { return Open(TokenKind::kBeginArray, true); }
    bool end_object() { return Close(TokenKind::kEndObject); }
    bool end_array() { return Close(TokenKind::kEndArray); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        Fail(Classify());
        return false;
    }

    // After the parser accepted the text. nlohmann takes a NUL byte for the end of input,
    // so whatever follows the value is checked here once more.
    void Finish() {
        if (m_failed) return;
        const std::size_t p = SkipSpace(m_text, m_prevEnd);
        if (p < m_text.size()) Fail(AtByte(m_text, "trailing characters", p));
    }

    void Fail(Failure failure) {
        if (m_failed) return;
        m_failed = true;
        Token token;
        token.kind = TokenKind::kError;
        token.text = failure.message + PositionSuffix(m_text, failure.offset);
        token.start = token.end = failure.offset;
        m_tokens.push_back(std::move(token));
    }

private:
    enum class Last : std::uint8_t { kNothing, kStartObject, kStartArray, kKey, kValue };

    // Start of the next token: past whitespace and at most one separator.
    std::size_t NextTokenStart() const {
        std::size_t i = SkipSpace(m_text, m_prevEnd);
        if (i < m_text.size() && (m_text[i] == ',' || m_text[i] == ':')) i = SkipSpace(m_text, i + 1);
        return i;
    }

    Token MakeToken(TokenKind kind, std::size_t length) const {
        Token token;
        token.kind = kind;
        token.start = NextTokenStart();
        token.end = std::min(token.start + length, m_text.size());
        return token;
    }

    Token NumberToken(TokenKind kind) const {
        Token token = MakeToken(kind, 0);
        token.end = NumberEnd(m_text, token.start);
        return token;
    }

    bool Number(Token token) {
        // nlohmann ends "01" after the "0" and would read the "1" as a next value.
        if (token.end < m_text.size() && IsDigit(m_text[token.end])) {
            Fail(AtByte(m_text, "invalid number", token.end));
            return false;
        }
        // "-0" is not an integer: it reads like the float it denotes.
        const bool zero = token.kind == TokenKind::kSigned     ? token.signedValue == 0
                          : token.kind == TokenKind::kUnsigned ? token.unsignedValue == 0
                                                               : false;
        if (zero && m_text[token.start] == '-') {
            token.kind = TokenKind::kFloat;
            token.floatValue = -0.0;
        }
        return Scalar(std::move(token));
    }

    bool Scalar(Token token) {
        Push(std::move(token), Last::kValue);
        return true;
    }

    void Push(Token token, Last last) {
        m_prevEnd = token.end;
        m_last = last;
        m_tokens.push_back(std::move(token));
    }

    bool Open(TokenKind kind, bool isArray) {
        Token token = MakeToken(kind, 1);
        if (m_containers.size() >= kMaxDepth) {
            Fail(AtByte(m_text, "recursion limit exceeded", token.start));
            return false;
        }
        m_containers.push_back(isArray);
        Push(std::move(token), isArray ? Last::kStartArray : Last::kStartObject);
        return true;
    }

    bool Close(TokenKind kind) {
        Token token = MakeToken(kind, 1);
        if (!m_containers.empty()) m_containers.pop_back();
        Push(std::move(token), Last::kValue);
        return true;
    }

    // What went wrong after the last event, in the words a streaming reader would use.
    Failure Classify() const {
        const std::string_view text = m_text;
        const std::size_t p = SkipSpace(text, m_prevEnd);
        const bool atEnd = p >= text.size();
        switch (m_last) {
            case Last::kNothing:
                return ValueFailure(text, p);
            case Last::kStartArray:
                if (atEnd) return AtEnd(text, "EOF while parsing a list");
                return ValueFailure(text, p);
            case Last::kStartObject:
                if (atEnd) return AtEnd(text, "EOF while parsing an object");
                if (text[p] == '"') return StringFailure(text, p);
                return AtByte(text, "key must be a string", p);
            case Last::kKey:
                if (atEnd) return AtEnd(text, "EOF while parsing an object");
                if (text[p] != ':') return AtByte(text, "expected `:`", p);
                return ValueFailure(text, SkipSpace(text, p + 1));
            case Last::kValue:
                break;
        }
        if (m_containers.empty()) return AtByte(text, "trailing characters", p);
        const bool inArray = m_containers.back();
        if (atEnd) return AtEnd(text, inArray ? "EOF while parsing a list" : "EOF while parsing an object");
        if (text[p] != ',') return AtByte(text, inArray ? "expected `,` or `]`" : "expected `,` or `}`", p);
        const std::size_t q = SkipSpace(text, p + 1);
        if (q >= text.size()) return AtEnd(text, "EOF while parsing a value");
        if (text[q] == (inArray ? ']' : '}')) return AtByte(text, "trailing comma", q);
        if (inArray) return ValueFailure(text, q);
        if (text[q] == '"') return StringFailure(text, q);
        return AtByte(text, "key must be a string", q);
    }

    std::string_view m_text;
    std::vector<Token>& m_tokens;
    std::vector<bool> m_containers;  // true: array
    std::size_t m_prevEnd = 0;
    Last m_last = Last::kNothing;
    bool m_failed = false;
};

// Tokens of an in-memory value, without recursion: framework payloads can nest as deep as
// the page likes.
void CollectValueTokens(const json& root, std::vector<Token>& tokens) {
    struct Frame {
        const json* container;
        json::const_iterator it;
    };
    std::vector<Frame> frames;
    const auto emit = [&](const json& value) {
        Token token;
        switch (value.type()) {
            case json::value_t::object:
            case json::value_t::array:
                token.kind = value.is_object() ? TokenKind::kBeginObject : TokenKind::kBeginArray;
                token.count = value.size();
                tokens.push_back(std::move(token));
                frames.push_back({&value, value.cbegin()});
                return;
            case json::value_t::string:
                token.kind = TokenKind::kString;
                token.text = value.get_ref<const std::string&>();
                break;
            case json::value_t::boolean:
                token.kind = TokenKind::kBool;
                token.boolean = value.get<bool>();
                break;
            case json::value_t::number_integer:
                token.kind = TokenKind::kSigned;
                token.signedValue = value.get<std::int64_t>();
                break;
            case json::value_t::number_unsigned:
                token.kind = TokenKind::kUnsigned;
                token.unsignedValue = value.get<std::uint64_t>();
                break;
            case json::value_t::number_float:
                token.kind = TokenKind::kFloat;
                token.floatValue = value.get<double>();
                break;
            case json::value_t::binary: {
                // Not a JSON kind; read as what it holds, a list of byte values.
                token.kind = TokenKind::kBeginArray;
                const auto& bytes = value.get_binary();
                token.count = bytes.size();
                tokens.push_back(std::move(token));
                for (const std::uint8_t byte : bytes) {
                    Token element;
                    element.kind = TokenKind::kUnsigned;
                    element.unsignedValue = byte;
                    tokens.push_back(std::move(element));
                }
                Token close;
                close.kind = TokenKind::kEndArray;
                tokens.push_back(std::move(close));
                return;
            }
            default:
                token.kind = TokenKind::kNull;
                break;
        }
        tokens.push_back(std::move(token));
    };
    emit(root);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const json& container = *frame.container;
        if (frame.it == container.cend()) {
            Token close;
            close.kind = container.is_object() ? TokenKind::kEndObject : TokenKind::kEndArray;
            tokens.push_back(std::move(close));
            frames.pop_back();
            continue;
        }
        const auto it = frame.it++;
        if (container.is_object()) {
            Token key;
            key.kind = TokenKind::kKey;
            key.text = it.key();
            tokens.push_back(std::move(key));
        }
        emit(*it);  // may grow `frames`; `frame` is not used after this
    }
}

bool IsContainerStart(TokenKind kind) {
    return kind == TokenKind::kBeginArray || kind == TokenKind::kBeginObject;
}

Status ReadUnsigned(JsonReader& reader, std::uint64_t max, std::string_view typeName, std::uint64_t& out) {
    const Token& token = reader.Peek();
    const bool isUnsigned = token.kind == TokenKind::kUnsigned;
    if (!isUnsigned && token.kind != TokenKind::kSigned) return reader.InvalidType(typeName);
    const bool inRange = isUnsigned ? token.unsignedValue <= max
                                    : token.signedValue >= 0 && static_cast<std::uint64_t>(token.signedValue) <= max;
    const std::string found = JsonReader::Describe(token);
    reader.Consume();
    if (!inRange) return reader.Fail("invalid value: " + found + ", expected " + std::string(typeName));
    out = isUnsigned ? token.unsignedValue : static_cast<std::uint64_t>(token.signedValue);
    return {};
}

Status ReadSigned(JsonReader& reader, std::int64_t min, std::int64_t max, std::string_view typeName,
                  std::int64_t& out) {
    const Token& token = reader.Peek();
    const bool isSigned = token.kind == TokenKind::kSigned;
    if (!isSigned && token.kind != TokenKind::kUnsigned) return reader.InvalidType(typeName);
    const bool inRange = isSigned ? token.signedValue >= min && token.signedValue <= max
                                  : token.unsignedValue <= static_cast<std::uint64_t>(max);
    const std::string found = JsonReader::Describe(token);
    reader.Consume();
    if (!inRange) return reader.Fail("invalid value: " + found + ", expected " + std::string(typeName));
    out = isSigned ? token.signedValue : static_cast<std::int64_t>(token.unsignedValue);
    return {};
}

// Nearest float, with overflow to infinity (a plain cast of an out-of-range double is
// undefined behaviour). Halfway between FLT_MAX and 2^128 rounds away, to infinity.
float NearestFloat(double value) {
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    if (std::isfinite(value) && std::fabs(value) >= kOverflow) {
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace

// Rust-style debug quoting of a found string: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string QuotedForMessage(std::string_view text) {
    const std::string clean = ValidUtf8(std::string(text));
    std::string out = "\"";
    for (std::size_t i = 0; i < clean.size();) {
        const std::size_t begin = i;
        const char32_t cp = unicode::DecodeUtf8(clean, i);
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    char hex[16];
                    const auto written = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(cp), 16);
                    out += "\\u{";
                    out.append(hex, written.ptr);
                    out += '}';
                } else {
                    out.append(clean, begin, i - begin);
                }
        }
    }
    return out + "\"";
}

JsonReader JsonReader::FromText(std::string_view text) {
    JsonReader reader;
    reader.m_fromText = true;
    reader.m_text = text;
    reader.m_tokens.reserve(std::min(EstimatedTokenCount(text), kMaxReservedTokens));
    TokenCollector collector(text, reader.m_tokens);
    // nlohmann would skip a byte-order mark; our files must not start with one.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        collector.Fail(AtByte(text, "expected value", 0));
    } else if (json::sax_parse(text.data(), text.data() + text.size(), &collector)) {
        collector.Finish();
    }
    Token end;
    end.start = end.end = text.size();
    reader.m_tokens.push_back(std::move(end));
    return reader;
}

JsonReader JsonReader::FromValue(const nlohmann::json& value) {
    JsonReader reader;
    CollectValueTokens(value, reader.m_tokens);
    reader.m_tokens.emplace_back();
    return reader;
}

void JsonReader::Consume() noexcept {
    if (m_next + 1 >= m_tokens.size()) return;  // the final kEnd stays
    m_lastEnd = m_tokens[m_next].end;
    ++m_next;
}

Status JsonReader::SkipValue() {
    std::size_t depth = 0;
    do {
        const Token& token = Peek();
        switch (token.kind) {
            case TokenKind::kError:
                return Err(token.text);
            case TokenKind::kEnd:
                return At("EOF while parsing a value", m_text.size());
            case TokenKind::kBeginObject:
            case TokenKind::kBeginArray:
                ++depth;
                break;
            case TokenKind::kEndObject:
            case TokenKind::kEndArray:
                --depth;
                break;
            default:
                break;
        }
        Consume();
    } while (depth > 0);
    return {};
}

Status JsonReader::Finish() const {
    const Token& token = Peek();
    if (token.kind == TokenKind::kEnd) return {};
    if (token.kind == TokenKind::kError) return Err(token.text);
    return At("trailing characters", token.start + 1);
}

std::string JsonReader::Describe(const Token& token) {
    switch (token.kind) {
        case TokenKind::kNull:
            return "unit value";
        case TokenKind::kBool:
            return std::string("boolean `") + (token.boolean ? "true" : "false") + "`";
        case TokenKind::kSigned:
            return "integer `" + std::to_string(token.signedValue) + "`";
        case TokenKind::kUnsigned:
            return "integer `" + std::to_string(token.unsignedValue) + "`";
        case TokenKind::kFloat:
            return "floating point `" + FormatFoundFloat(token.floatValue) + "`";
        case TokenKind::kString:
            return "string " + QuotedForMessage(token.text);
        case TokenKind::kBeginArray:
            return "sequence";
        case TokenKind::kBeginObject:
            return "map";
        default:
            return "value";
    }
}

Error JsonReader::InvalidType(std::string_view expected) const {
    const Token& token = Peek();
    if (token.kind == TokenKind::kError) return Err(token.text);
    if (token.kind == TokenKind::kEnd) return At("EOF while parsing a value", m_text.size());
    // A scalar has been read when a streaming reader notices its type; a container has not.
    const std::size_t offset = IsContainerStart(token.kind) ? token.start : token.end;
    return At("invalid type: " + Describe(token) + ", expected " + std::string(expected), offset);
}

Error JsonReader::Fail(std::string message) const {
    return At(std::move(message), m_lastEnd);
}

Error JsonReader::TooManyElements(std::size_t given) const {
    if (!m_fromText) return Err("invalid length " + std::to_string(given) + ", expected fewer elements in array");
    // From text the extra element is never looked at: what follows the last field's value
    // is simply not the end of the array.
    const std::size_t p = SkipSpace(m_text, m_lastEnd);
    if (p >= m_text.size()) return At("EOF while parsing a list", m_text.size());
    if (m_text[p] != ',') return At("trailing characters", p + 1);
    const std::size_t q = SkipSpace(m_text, p + 1);
    if (q < m_text.size() && m_text[q] == ']') return At("trailing comma", q + 1);
    return At("trailing characters", std::min(q + 1, m_text.size()));
}

Error JsonReader::At(std::string message, std::size_t offset) const {
    if (!m_fromText) return Err(std::move(message));
    return Err(message + PositionSuffix(m_text, offset));
}

Status ReadValue(JsonReader& reader, std::string& out) {
    const Token& token = reader.Peek();
    if (token.kind != TokenKind::kString) return reader.InvalidType("a string");
    out = token.text;
    reader.Consume();
    return {};
}

Status ReadValue(JsonReader& reader, bool& out) {
    const Token& token = reader.Peek();
    if (token.kind != TokenKind::kBool) return reader.InvalidType("a boolean");
    out = token.boolean;
    reader.Consume();
    return {};
}

Status ReadValue(JsonReader& reader, std::uint32_t& out) {
    std::uint64_t value = 0;
    if (auto read = ReadUnsigned(reader, std::numeric_limits<std::uint32_t>::max(), "u32", value); !read) return read;
    out = static_cast<std::uint32_t>(value);
    return {};
}

Status ReadValue(JsonReader& reader, std::uint64_t& out) {
    return ReadUnsigned(reader, std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

Status ReadValue(JsonReader& reader, std::int32_t& out) {
    std::int64_t value = 0;
    if (auto read = ReadSigned(reader, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), "i32", value);
        !read) {
        return read;
    }
    out = static_cast<std::int32_t>(value);
    return {};
}

Status ReadValue(JsonReader& reader, std::int64_t& out) {
    return ReadSigned(reader, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), "i64",
                      out);
}

Status ReadValue(JsonReader& reader, float& out) {
    const Token& token = reader.Peek();
    switch (token.kind) {
        case TokenKind::kFloat:
            out = NearestFloat(token.floatValue);
            break;
        case TokenKind::kSigned:
            out = static_cast<float>(token.signedValue);
            break;
        case TokenKind::kUnsigned:
            out = static_cast<float>(token.unsignedValue);
            break;
        default:
            return reader.InvalidType("f32");
    }
    reader.Consume();
    return {};
}

Status ReadVariant(JsonReader& reader, std::span<const std::string_view> texts, std::size_t& index) {
    const auto find = [&](std::string_view text) {
        return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
    };
    const auto unknown = [&](const std::string& text) {
        return reader.Fail("unknown variant `" + ValidUtf8(std::string(text)) + "`, expected " +
                           ListAlternatives(texts));
    };
    constexpr std::string_view kSingleKey = "invalid value: map, expected map with a single key";
    const Token& token = reader.Peek();
    if (token.kind == TokenKind::kString) {
        index = find(token.text);
        reader.Consume();
        if (index == texts.size()) return unknown(token.text);
        return {};
    }
    if (token.kind != TokenKind::kBeginObject) return reader.InvalidType("string or map");
    // A value's object is judged by its size first; text is read as it streams by.
    if (!reader.FromTextSource() && token.count != 1) return reader.Fail(std::string(kSingleKey));
    reader.Consume();
    const Token& key = reader.Peek();
    if (key.kind == TokenKind::kError) return Err(key.text);
    if (key.kind != TokenKind::kKey) {
        reader.Consume();
        return reader.Fail(std::string(kSingleKey));
    }
    index = find(key.text);
    reader.Consume();
    if (index == texts.size()) return unknown(key.text);
    if (reader.Peek().kind != TokenKind::kNull) return reader.InvalidType("unit");
    reader.Consume();
    const Token& close = reader.Peek();
    if (close.kind == TokenKind::kError) return Err(close.text);
    if (close.kind != TokenKind::kEndObject) return reader.Fail(std::string(kSingleKey));
    reader.Consume();
    return {};
}

std::string ListAlternatives(std::span<const std::string_view> texts) {
    const auto quoted = [](std::string_view text) {
        std::string out = "`";
        out.append(text);
        out += '`';
        return out;
    };
    if (texts.empty()) return "there are no variants";
    if (texts.size() == 1) return quoted(texts[0]);
    if (texts.size() == 2) return quoted(texts[0]) + " or " + quoted(texts[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(texts[i]);
    }
    return out;
}

}  // namespace pinnacove::records
