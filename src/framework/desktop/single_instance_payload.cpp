/*
 * Turns a start's token, folder and arguments into the bytes of one message, reads such bytes
 * back, and builds the mutex and window class names. Encoding appends the fields in a fixed order
 * and decoding walks the same order through a Reader, so a change to one side needs the same
 * change in the other. Decoding stops at the first field that fails and returns an error, not a
 * partly filled start.
 */
#include "framework/desktop/single_instance_payload.h"

#include "base/unicode.h"

namespace pinnacove::framework {
namespace {

// With the 17 characters of ".single-instance." and the longest SID text, a class name comes to at
// most 96 + 17 + 128 = 241 characters, below the limit of 256.
constexpr std::size_t kMaxIdentifierChars = 96;
// Window class names end at 256 characters; real SIDs are far shorter than this.
constexpr std::size_t kMaxSidChars = 128;

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// DecodeUtf8 moves `pos` on, so the distance from `start` is the number of bytes the character
// took.
bool IsStrictUtf8WithoutNul(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = unicode::DecodeUtf8(text, pos);
        if (cp == 0) return false;
        // The decoder answers U+FFFD for malformed input after one byte; a real U+FFFD takes three.
        if (cp == 0xFFFD && pos - start != 3) return false;
    }
    return true;
}

// Reads fixed-size numbers and length-prefixed texts from a borrowed byte span, never past
// its end; every read says whether the bytes were there. Owns only its position; used on
// the thread that received the message.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool U32(std::uint32_t& value) {
        // `m_pos` never passes the end, so the subtraction cannot wrap. A failed read leaves
        // `value` and the position as they were.
        if (m_bytes.size() - m_pos < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += 4;
        return true;
    }

    bool U64(std::uint64_t& value) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!U32(low) || !U32(high)) return false;
        value = (static_cast<std::uint64_t>(high) << 32) | low;
        return true;
    }

    Result<std::string> Text(const char* what) {
        std::uint32_t size = 0;
        if (!U32(size)) return Err(std::string("the message ends inside the length of ") + what);
        // Compared with what is left, and before the string is built, so a false length of 4 GB
        // allocates nothing.
        if (size > m_bytes.size() - m_pos) return Err(std::string("the length of ") + what + " runs past the message");
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_pos), size);
        m_pos += size;
        if (!IsStrictUtf8WithoutNul(text)) return Err(std::string(what) + " is not valid UTF-8 text");
        return text;
    }

    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeSecondStart(const SecondStart& start) {
    std::vector<std::uint8_t> out;
    // The low half goes first because Reader::U64 reads it first.
    PutU32(out, static_cast<std::uint32_t>(start.token));
    PutU32(out, static_cast<std::uint32_t>(start.token >> 32));
    PutU32(out, static_cast<std::uint32_t>(start.args.size()));
    PutText(out, start.cwd);
    for (const auto& arg : start.args) PutText(out, arg);
    return out;
}

Result<SecondStart> DecodeSecondStart(std::span<const std::uint8_t> bytes) {
    const auto fail = [](const std::string& cause) { return Err("Failed to read a second start's message: " + cause); };
    if (bytes.size() > kMaxSecondStartBytes) {
        return fail("it is larger than " + std::to_string(kMaxSecondStartBytes) + " bytes");
    }
    Reader reader(bytes);
    SecondStart start;
    std::uint32_t count = 0;
    if (!reader.U64(start.token) || !reader.U32(count)) return fail("it is shorter than its header");
    // Checked before the reserve below, which would otherwise take its size from an unchecked
    // number.
    if (count > kMaxSecondStartArgs) return fail("it claims " + std::to_string(count) + " arguments");
    auto cwd = reader.Text("the working folder");
    if (!cwd) return fail(cwd.error());
    start.cwd = std::move(cwd).value();
    start.args.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto arg = reader.Text("an argument");
        if (!arg) return fail(arg.error());
        start.args.push_back(std::move(arg).value());
    }
    if (!reader.AtEnd()) return fail("bytes follow the last argument");
    return start;
}

// Works byte by byte: "my app" gives "my_app", and a two-byte UTF-8 character gives two
// underscores. The result is plain ASCII, so the cut at 96 cannot split a character.
SingleInstanceNames MakeSingleInstanceNames(std::string_view identifier, std::string_view userSid) {
    std::string base;
    for (const char c : identifier) {
        if (base.size() == kMaxIdentifierChars) break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        base.push_back(plain ? c : '_');
    }
    if (base.empty()) base = "app";
    std::string sid;
    for (const char c : userSid) {
        if (sid.size() == kMaxSidChars) break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-') sid.push_back(c);
    }
    const std::string name = base + ".single-instance." + sid;
    // The backslash after "Local" must be the only one, since it ends the namespace prefix of a
    // kernel object name; the loop above has replaced those in the identifier. A window class has
    // no such prefix.
    return {"Local\\" + name, name};
}

}  // namespace pinnacove::framework
