#pragma once
// The preview pane's description of a search result: name, extension, size, modification
// time and mime type, with the whole picture of an image up to 8 MiB and the first 32 KiB of
// a text file. Reads only the file system, afresh on every call; "shell:" locations are
// answered without it. Blocking; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::search {

inline constexpr std::uint64_t kMaxPreviewImageBytes = 8388608;
inline constexpr std::size_t kPreviewTextBytes = 32768;

enum class SearchPreviewKind { kInfo, kImage, kText };

struct SearchPreview {
    std::string path;
    std::string name;
    std::string extension;
    SearchPreviewKind kind = SearchPreviewKind::kInfo;
    bool isDirectory = false;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> modifiedAt;
    std::optional<std::string> mimeType;
    std::optional<std::string> imageDataUrl;
    std::optional<std::string> textSnippet;
    bool textTruncated = false;
};

struct TextSnippet {
    std::string text;
    bool truncated = false;
};

std::optional<std::string_view> PreviewMimeType(std::string_view lowerExtension);
bool IsTextPreviewExtension(std::string_view lowerExtension);

// UTF-8 with each maximal ill-formed subsequence replaced by one U+FFFD.
std::string DecodeUtf8Lossy(std::string_view bytes);

Result<TextSnippet> ReadTextSnippet(const std::string& path, std::uint64_t expectedSize);
Result<SearchPreview> GetSearchPreview(std::string_view path);

// The JSON object of the answer, fields in their fixed order.
std::string SearchPreviewJson(const SearchPreview& preview);

}  // namespace pinnacove::search
