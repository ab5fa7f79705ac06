#pragma once
// The Everything engine's window-message protocol, as its public IPC documentation lays it
// out: the engine's window class, the WM_USER commands, the WM_COPYDATA query (the second
// query form, which carries request flags and a sort) and the result list the engine sends
// back. Every structure is packed to 1 byte and little-endian; handles travel as 32-bit
// values. Only byte layouts live here, so the library and its tests share no Win32 code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pinnacove::search::everything_ipc {

// The engine's (hidden, top-level) window that FindWindow looks for.
inline constexpr char16_t kEngineWindowClass[] = u"EVERYTHING_TASKBAR_NOTIFICATION";

// WM_USER commands: SendMessage(engine, kIpcMessage, command, 0) answers in its LRESULT.
inline constexpr std::uint32_t kIpcMessage = 0x0400;
inline constexpr std::uint32_t kGetMajorVersion = 0;
inline constexpr std::uint32_t kGetMinorVersion = 1;
inline constexpr std::uint32_t kGetRevision = 2;
inline constexpr std::uint32_t kGetBuildNumber = 3;
inline constexpr std::uint32_t kExit = 4;
inline constexpr std::uint32_t kIsDbLoaded = 401;

// COPYDATASTRUCT.dwData of what is sent to the engine.
inline constexpr std::uint32_t kCopyDataQuery2W = 18;
// The file's full path as NUL-terminated UTF-16; the LRESULT is the new run count.
inline constexpr std::uint32_t kCopyDataIncRunCountW = 24;

// Search flags of a query.
inline constexpr std::uint32_t kMatchCase = 0x00000001;
inline constexpr std::uint32_t kMatchWholeWord = 0x00000002;
inline constexpr std::uint32_t kMatchPath = 0x00000004;
inline constexpr std::uint32_t kRegex = 0x00000008;

// Request flags: which fields each result carries, in this bit order in the item's data.
inline constexpr std::uint32_t kRequestFileName = 0x00000001;
inline constexpr std::uint32_t kRequestPath = 0x00000002;
inline constexpr std::uint32_t kRequestFullPathAndFileName = 0x00000004;
inline constexpr std::uint32_t kRequestExtension = 0x00000008;
inline constexpr std::uint32_t kRequestSize = 0x00000010;
inline constexpr std::uint32_t kRequestDateCreated = 0x00000020;
inline constexpr std::uint32_t kRequestDateModified = 0x00000040;
inline constexpr std::uint32_t kRequestDateAccessed = 0x00000080;
inline constexpr std::uint32_t kRequestAttributes = 0x00000100;
inline constexpr std::uint32_t kRequestFileListFileName = 0x00000200;
inline constexpr std::uint32_t kRequestRunCount = 0x00000400;
inline constexpr std::uint32_t kRequestDateRun = 0x00000800;
inline constexpr std::uint32_t kRequestDateRecentlyChanged = 0x00001000;
inline constexpr std::uint32_t kRequestHighlightedFileName = 0x00002000;
inline constexpr std::uint32_t kRequestHighlightedPath = 0x00004000;
inline constexpr std::uint32_t kRequestHighlightedFullPathAndFileName = 0x00008000;

// Item flags of a result.
inline constexpr std::uint32_t kItemFolder = 0x00000001;
inline constexpr std::uint32_t kItemDrive = 0x00000002;

// The query: seven DWORDs, then the search text with its NUL.
//   0 reply_hwnd  4 reply_copydata_message  8 search_flags  12 offset  16 max_results
//   20 request_flags  24 sort_type  28 search_string[]
inline constexpr std::size_t kQuery2HeaderSize = 28;
// The list: five DWORDs, then one item (flags, data_offset) per held result; data_offset
// counts from the start of the list.
//   0 totitems  4 numitems  8 offset  12 request_flags  16 sort_type  20 items[]
inline constexpr std::size_t kList2HeaderSize = 20;
inline constexpr std::size_t kItem2Size = 8;

struct Query2 {
    std::uint32_t replyWindow = 0;
    std::uint32_t replyCopyDataMessage = 0;
    std::uint32_t searchFlags = 0;
    std::uint32_t offset = 0;
    std::uint32_t maxResults = 0;
    std::uint32_t requestFlags = 0;
    std::uint32_t sort = 0;
    std::u16string search;
};

std::vector<std::uint8_t> EncodeQuery2(const Query2& query);

struct ListItem {
    std::uint32_t flags = 0;
    std::u16string fileName;
    std::u16string path;
    std::u16string fullPath;
    std::u16string highlightedFileName;
    std::u16string highlightedPath;
    std::uint32_t runCount = 0;
};

struct List2 {
    std::uint32_t totalItems = 0;
    std::uint32_t offset = 0;
    std::uint32_t requestFlags = 0;
    std::uint32_t sort = 0;
    std::vector<ListItem> items;
};

// Reads a result list; nothing when any count, offset or text runs past the data.
std::optional<List2> ParseList2(const std::uint8_t* data, std::size_t size);

// A result's full path: the full-path field when the engine sent it, else path "\" name
// (the name alone when the path is empty, as for a drive).
std::u16string FullPathOf(const ListItem& item, std::uint32_t requestFlags);

}  // namespace pinnacove::search::everything_ipc
