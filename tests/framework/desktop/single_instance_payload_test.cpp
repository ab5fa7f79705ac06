/*
 * Checks the byte message that carries a later start's arguments, folder and token, and the names
 * derived for the mutex and the window class. Well-formed starts must come through
 * EncodeSecondStart and DecodeSecondStart unchanged. Malformed messages are built by hand with
 * AppendU32 and Message, so that counts and lengths can disagree with the bytes that follow, and
 * must be refused with a reason. The name test uses no message at all.
 */
#include "framework/desktop/single_instance_payload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pinnacove {
namespace {

using framework::DecodeSecondStart;
using framework::EncodeSecondStart;
using framework::SecondStart;

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first whatever the machine's own order: 1000 is 0x3E8 and becomes E8 03
// 00 00.
void AppendU32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A header (token 7, `count` arguments) followed by raw length-prefixed texts.
Bytes Message(std::uint32_t count, const std::vector<std::string>& texts) {
    Bytes bytes;
    // The token is 64 bits wide, so it takes two words, the low half first. With the count, the
    // header comes to 12 bytes.
    AppendU32(bytes, 7);
    AppendU32(bytes, 0);
    AppendU32(bytes, count);
    // The first text is the working folder and the rest are arguments, so a well-formed message
    // has one text more than `count`. That is not checked here, which lets a test claim any count.
    for (const auto& text : texts) {
        // The length counts UTF-8 bytes, not characters.
        AppendU32(bytes, static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

TEST(SecondStartMessage, CarriesArgumentsFolderAndTokenUnchanged) {
    // The rows cover the edges: no arguments, an empty argument between others, text outside
    // ASCII, a token that needs its upper 32 bits, and a folder far longer than MAX_PATH.
    const SecondStart cases[] = {
        {{}, "", 0},
        {{"C:\\Program Files\\Pinnacove\\pinnacove.exe"}, "C:\\Users\\me", 1},
        {{"pinnacove.exe", "--hidden", "", "with space", "启动台", "\U0001F680"}, "D:\\文件夹", 0xFEDCBA9876543210ull},
        {std::vector<std::string>(1000, "x"), std::string(40000, 'p'), 42},
    };
    for (const auto& start : cases) {
        const Bytes bytes = EncodeSecondStart(start);
        const auto decoded = DecodeSecondStart(bytes);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, start);
    }
}

TEST(SecondStartMessage, EveryCutShortMessageIsRefused) {
    const Bytes whole = EncodeSecondStart({{"pinnacove.exe", "--hidden"}, "C:\\Users\\me", 99});
    // Starts with the empty message and stops one byte short of the whole, which would be
    // accepted.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const auto decoded = DecodeSecondStart(std::span(whole.data(), size));
        EXPECT_FALSE(decoded) << "accepted the first " << size << " bytes";
    }
}

TEST(SecondStartMessage, RefusesMalformedMessagesSayingWhy) {
    const std::string prefix = "Failed to read a second start's message: ";
    // A complete message with one byte too many.
    Bytes trailing = Message(1, {"C:\\", "a"});
    trailing.push_back(0);
    // Claims 1000 bytes for the folder but supplies one.
    Bytes longLength = Message(0, {});
    AppendU32(longLength, 1000);
    longLength.push_back('C');
    const struct {
        const char* what;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "it is shorter than its header"},
        {"half a header", Bytes(10, 0), "it is shorter than its header"},
        {"too many arguments", Message(16 * 1024 + 1, {"C:\\"}), "it claims 16385 arguments"},
        {"count beyond the texts", Message(2, {"C:\\", "a"}), "the message ends inside the length of an argument"},
        {"no folder", Message(0, {}), "the message ends inside the length of the working folder"},
        {"length past the end", longLength, "the length of the working folder runs past the message"},
        {"bytes after the end", trailing, "bytes follow the last argument"},
        {"lone continuation byte", Message(1, {"C:\\", "a\x80"}), "an argument is not valid UTF-8 text"},
        {"overlong slash", Message(1, {"C:\\", "\xC0\xAF"}), "an argument is not valid UTF-8 text"},
        {"encoded surrogate", Message(1, {"C:\\", "\xED\xA0\x80"}), "an argument is not valid UTF-8 text"},
        {"cut sequence", Message(0, {"C:\\\xE5\x90"}), "the working folder is not valid UTF-8 text"},
        {"NUL inside", Message(1, {"C:\\", std::string("a\0b", 3)}), "an argument is not valid UTF-8 text"},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeSecondStart(c.bytes);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error(), prefix + c.error) << c.what;
    }
    // A real U+FFFD is text like any other.
    EXPECT_TRUE(DecodeSecondStart(Message(1, {"C:\\", "\xEF\xBF\xBD"})));
}

TEST(SecondStartMessage, RefusesMessagesOverTheSizeLimit) {
    // The argument alone fills the limit, so the header and the length prefixes push the message
    // over it. The encoder still produces it; the refusal comes from the decoder.
    SecondStart big{{std::string(framework::kMaxSecondStartBytes, 'a')}, "C:\\", 1};
    const auto decoded = DecodeSecondStart(EncodeSecondStart(big));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), "Failed to read a second start's message: it is larger than 524288 bytes");
}

TEST(SingleInstanceNames, DeriveFromTheIdentifierAndTheUser) {
    // Replacement goes byte by byte: the colon and the two UTF-8 bytes of é give the three
    // underscores ending "a_b_c_d___". A backslash in the SID is dropped instead, so its last row
    // ends in "S-1-521".
    const struct {
        const char* identifier;
        const char* sid;
        const char* windowClass;
    } cases[] = {
        {"com.zorvik.pinnacove", "S-1-5-21-1-2-3-1001", "com.zorvik.pinnacove.single-instance.S-1-5-21-1-2-3-1001"},
        // Backslashes would open a kernel namespace; blanks and the like are replaced.
        {"a\\b c/d:é", "S-1-5-18", "a_b_c_d___.single-instance.S-1-5-18"},
        {"", "S-1-5-18", "app.single-instance.S-1-5-18"},
        {"x", "S-1-5\\21", "x.single-instance.S-1-521"},
    };
    for (const auto& c : cases) {
        const auto names = framework::MakeSingleInstanceNames(c.identifier, c.sid);
        EXPECT_EQ(names.windowClass, c.windowClass);
        // The prefix selects the session's own kernel namespace and has to hold the name's only
        // backslash.
        EXPECT_EQ(names.mutexName, std::string("Local\\") + c.windowClass);
    }
    // Only the identifier is cut, to 96 characters. The SID is appended whole, so long identifiers
    // still differ between users, and the name stays below the 256 characters Windows allows for a
    // window class.
    const auto longNames = framework::MakeSingleInstanceNames(std::string(300, 'i'), "S-1-5-18");
    EXPECT_EQ(longNames.windowClass, std::string(96, 'i') + ".single-instance.S-1-5-18");
    EXPECT_NE(framework::MakeSingleInstanceNames("app", "S-1-5-21-1").windowClass,
              framework::MakeSingleInstanceNames("app", "S-1-5-21-2").windowClass);
}

}  // namespace
}  // namespace pinnacove
