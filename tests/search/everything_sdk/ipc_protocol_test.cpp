// The engine protocol's byte layouts, checked against the documented offsets with bytes laid
// out by hand here (not by the code under test).
#include "search/everything_sdk/ipc_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pinnacove::search::everything_ipc {
namespace {

std::uint32_t DwordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Appends little-endian fields, for hand-made lists.
struct Bytes {
    std::vector<std::uint8_t> data;
    Bytes& Dword(std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) data.push_back(static_cast<std::uint8_t>(v >> s));
        return *this;
    }
    Bytes& Text(const std::u16string& text) {
        Dword(static_cast<std::uint32_t>(text.size()));
        for (char16_t c : text) {
            data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            data.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        data.push_back(0);
        data.push_back(0);
        return *this;
    }
};

TEST(EverythingProtocol, QueryCarriesEachFieldAtItsDocumentedOffset) {
    Query2 q;
    q.replyWindow = 0x11223344;
    q.replyCopyDataMessage = 0x00000009;
    q.searchFlags = kMatchCase | kRegex;
    q.offset = 49980;
    q.maxResults = 50000;
    q.requestFlags = 0x6403;
    q.sort = 14;
    q.search = u"\u6587a";
    const auto bytes = EncodeQuery2(q);
    ASSERT_EQ(bytes.size(), 28u + 3 * 2);
    EXPECT_EQ(bytes[0], 0x44);  // little-endian
    EXPECT_EQ(DwordAt(bytes, 0), 0x11223344u);
    EXPECT_EQ(DwordAt(bytes, 4), 9u);
    EXPECT_EQ(DwordAt(bytes, 8), 0x9u);
    EXPECT_EQ(DwordAt(bytes, 12), 49980u);
    EXPECT_EQ(DwordAt(bytes, 16), 50000u);
    EXPECT_EQ(DwordAt(bytes, 20), 0x6403u);
    EXPECT_EQ(DwordAt(bytes, 24), 14u);
    EXPECT_EQ(bytes[28], 0x87);
    EXPECT_EQ(bytes[29], 0x65);
    EXPECT_EQ(bytes[30], 'a');
    EXPECT_EQ(bytes[31], 0);
    EXPECT_EQ(bytes[32], 0);
    EXPECT_EQ(bytes[33], 0);

    // The flags' values themselves, as documented.
    EXPECT_EQ(
        kRequestFileName | kRequestPath | kRequestRunCount | kRequestHighlightedFileName | kRequestHighlightedPath,
        0x6403u);
    EXPECT_EQ(kMatchCase | kMatchWholeWord | kMatchPath | kRegex, 0xFu);
    EXPECT_EQ(kCopyDataQuery2W, 18u);
    EXPECT_EQ(kIsDbLoaded, 401u);
    EXPECT_EQ(kIpcMessage, 0x400u);
}

// Two items, the second a folder; the data of the second is placed before the first's, as
// data offsets allow.
Bytes TwoItemList(std::uint32_t requestFlags) {
    Bytes b;
    b.Dword(120000).Dword(2).Dword(50).Dword(requestFlags).Dword(1);
    Bytes second;
    second.Text(u"docs").Text(u"C:\\Users").Dword(3).Text(u"*doc*s").Text(u"C:\\Users");
    Bytes first;
    first.Text(u"a.txt").Text(u"C:\\x").Dword(0).Text(u"*a*.txt").Text(u"C:\\x");
    const std::uint32_t dataStart = 20 + 2 * 8;
    b.Dword(0).Dword(dataStart + static_cast<std::uint32_t>(second.data.size()));
    b.Dword(kItemFolder).Dword(dataStart);
    b.data.insert(b.data.end(), second.data.begin(), second.data.end());
    b.data.insert(b.data.end(), first.data.begin(), first.data.end());
    return b;
}

TEST(EverythingProtocol, ListIsReadByItsDocumentedLayout) {
    const auto b = TwoItemList(0x6403);
    const auto list = ParseList2(b.data.data(), b.data.size());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->totalItems, 120000u);
    EXPECT_EQ(list->offset, 50u);
    EXPECT_EQ(list->requestFlags, 0x6403u);
    EXPECT_EQ(list->sort, 1u);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[0].flags, 0u);
    EXPECT_EQ(list->items[0].fileName, u"a.txt");
    EXPECT_EQ(list->items[0].highlightedFileName, u"*a*.txt");
    EXPECT_EQ(FullPathOf(list->items[0], list->requestFlags), u"C:\\x\\a.txt");
    EXPECT_EQ(list->items[1].flags, kItemFolder);
    EXPECT_EQ(list->items[1].runCount, 3u);
    EXPECT_EQ(list->items[1].path, u"C:\\Users");
    EXPECT_EQ(FullPathOf(list->items[1], list->requestFlags), u"C:\\Users\\docs");
}

TEST(EverythingProtocol, FieldsTheEngineAddsAreSkippedInBitOrder) {
    // Size (8 bytes), attributes (4) and the extension (text) sit between the fields read.
    const std::uint32_t flags =
        kRequestFileName | kRequestPath | kRequestExtension | kRequestSize | kRequestAttributes | kRequestRunCount;
    Bytes b;
    b.Dword(1).Dword(1).Dword(0).Dword(flags).Dword(1).Dword(0).Dword(28);
    b.Text(u"n.bin").Text(u"").Text(u"bin").Dword(0xAAAAAAAA).Dword(0xBBBBBBBB).Dword(0x10).Dword(42);
    const auto list = ParseList2(b.data.data(), b.data.size());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items[0].runCount, 42u);
    EXPECT_EQ(FullPathOf(list->items[0], flags), u"n.bin");  // an empty path: the name alone
}

TEST(EverythingProtocol, MalformedListsAreRefused) {
    const auto good = TwoItemList(0x6403).data;
    // Cut anywhere: never read past the end.
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(ParseList2(good.data(), size)) << "size " << size;
    }
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"more items than the data holds", 4, 0x20000000},
        {"item count near the 32-bit limit", 4, 0xFFFFFFFF},
        {"data offset past the end", 24, 0xFFFFFFF0},
        {"text length past the end", 20 + 2 * 8, 0x7FFFFFFF},  // the first text of the data
    };
    for (const Case& c : cases) {
        auto bad = good;
        for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        EXPECT_FALSE(ParseList2(bad.data(), bad.size())) << c.what;
    }
    EXPECT_FALSE(ParseList2(nullptr, 0));
}

}  // namespace
}  // namespace pinnacove::search::everything_ipc
