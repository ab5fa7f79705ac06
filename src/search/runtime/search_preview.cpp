#include "search/runtime/search_preview.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>

#include "base/win32/handles.h"
#endif

#include "base/paths.h"
#include "base/unicode.h"
#include "library/image_data/base64.h"

namespace pinnacove::search {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 35> kTextExtensions = {
    "c",   "h",    "md",   "ts",   "js",   "cc",   "rs",   "py",   "cs",   "go",    "sh",      "txt",
    "log", "tsx",  "jsx",  "cpp",  "hpp",  "yml",  "xml",  "htm",  "css",  "ini",   "sql",     "bat",
    "ps1", "json", "toml", "yaml", "html", "scss", "less", "conf", "java", "jsonc", "markdown"};

bool IsImageExtension(std::string_view extension) {
    const auto mime = PreviewMimeType(extension);
    return mime && mime->starts_with("image/");
}

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// The last component, ignoring trailing separators; nothing for a root or a ".." ending.
std::optional<std::string> LastComponent(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    if (path.empty()) return std::nullopt;
    const std::string name = PathToUtf8(PathFromUtf8(path).filename());
    if (name.empty() || name == "..") return std::nullopt;
    return name;
}

std::string ExtensionOf(std::string_view name) {
    if (name == "..") return {};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return unicode::ToLowerAscii(name.substr(dot + 1));
}

std::optional<std::uint64_t> ModifiedMillis(const fs::path& path) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::file_clock::to_sys(written).time_since_epoch())
                            .count();
    if (millis < 0) return std::nullopt;
    return static_cast<std::uint64_t>(millis);
}

std::string MetadataFailure(std::string_view path, const std::error_code& error) {
    return "Failed to read preview metadata " + std::string(path) + ": " + OsErrorText(error);
}

Result<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Err(OsErrorText(std::error_code(errno, std::generic_category())));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return Err(OsErrorText(std::error_code(errno, std::generic_category())));
    return bytes;
}

// One read of at most `buffer.size()` bytes; the file stays open to other readers, writers and deleters.
struct OnceRead {
    std::size_t bytes = 0;
    std::string openError;
    std::string readError;
};
OnceRead ReadOnce(const fs::path& path, std::vector<char>& buffer) {
    OnceRead result;
#ifdef _WIN32
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        result.openError = OsErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        return result;
    }
    const win32::UniqueHandle file(raw);
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
        result.readError = OsErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        return result;
    }
    result.bytes = read;
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        result.openError = OsErrorText(std::error_code(errno, std::generic_category()));
        return result;
    }
    result.bytes = std::fread(buffer.data(), 1, buffer.size(), file);
    if (std::ferror(file)) result.readError = OsErrorText(std::error_code(errno, std::generic_category()));
    std::fclose(file);
#endif
    return result;
}

nlohmann::ordered_json Nullable(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}
nlohmann::ordered_json Nullable(const std::optional<std::uint64_t>& number) {
    return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::optional<std::string_view> PreviewMimeType(std::string_view extension) {
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "bmp") return "image/bmp";
    if (extension == "webp") return "image/webp";
    if (extension == "ico") return "image/x-icon";
    if (extension == "tif" || extension == "tiff") return "image/tiff";
    if (IsTextPreviewExtension(extension)) return "text/plain; charset=utf-8";
    return std::nullopt;
}

bool IsTextPreviewExtension(std::string_view extension) {
    for (const auto known : kTextExtensions) {
        if (known == extension) return true;
    }
    return false;
}

std::string DecodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned char lead = at(pos);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++pos;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && pos + valid < bytes.size()) {
            const unsigned char next = at(pos + valid);
            const bool fits = valid == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!fits) break;
            ++valid;
        }
        if (length != 0 && valid == length) {
            out.append(bytes.substr(pos, length));
            pos += length;
        } else {
            // The lead byte and the continuation bytes that could still have begun a character.
            out.append("\xEF\xBF\xBD");
            pos += valid == 0 ? 1 : valid;
        }
    }
    return out;
}

Result<TextSnippet> ReadTextSnippet(const std::string& path, std::uint64_t expectedSize) {
    std::vector<char> buffer(kPreviewTextBytes);
    const OnceRead read = ReadOnce(PathFromUtf8(path), buffer);
    if (!read.openError.empty()) return Err("Failed to open preview text " + path + ": " + read.openError);
    if (!read.readError.empty()) return Err("Failed to read preview text " + path + ": " + read.readError);

    std::string text = DecodeUtf8Lossy(std::string_view(buffer.data(), read.bytes));
    std::erase(text, '\0');
    // Replacement characters take three bytes, so invalid input can outgrow the buffer: cut
    // on a character boundary.
    if (text.size() > kPreviewTextBytes) {
        std::size_t cut = kPreviewTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return TextSnippet{std::move(text), expectedSize > read.bytes};
}

Result<SearchPreview> GetSearchPreview(std::string_view asked) {
    const std::string path(unicode::TrimWhiteSpace(asked));
    if (path.empty()) return Err("Preview path cannot be empty");

    SearchPreview preview;
    preview.path = path;
    if (path.size() >= 6 && unicode::ToLowerAscii(std::string_view(path).substr(0, 6)) == "shell:") {
        const auto separator = path.find_last_of("\\/");
        const bool whole = separator == std::string::npos || separator + 1 == path.size();
        preview.name = whole ? path : path.substr(separator + 1);
        return preview;
    }

    const fs::path native = PathFromUtf8(path);
    std::error_code error;
    const fs::file_status status = fs::status(native, error);
    if (error) return Err(MetadataFailure(path, error));

    preview.name = LastComponent(path).value_or(path);
    preview.extension = ExtensionOf(LastComponent(path).value_or(""));
    preview.modifiedAt = ModifiedMillis(native);
    if (auto mime = PreviewMimeType(preview.extension)) preview.mimeType = std::string(*mime);

    const bool directory = fs::is_directory(status);
    const bool regular = fs::is_regular_file(status);
    preview.isDirectory = directory;
    std::uint64_t size = 0;
    if (regular) {
        size = fs::file_size(native, error);
        if (error) return Err(MetadataFailure(path, error));
        preview.size = size;
    }
    if (directory) return preview;

    if (IsImageExtension(preview.extension)) {
        (void)fs::status(native, error);
        const auto imageSize = error ? 0 : fs::file_size(native, error);
        if (error) return Err(MetadataFailure(path, error));
        if (imageSize > kMaxPreviewImageBytes) return preview;
        auto bytes = ReadWholeFile(native);
        if (!bytes) return Err("Failed to read preview image " + path + ": " + bytes.error());
        preview.imageDataUrl = "data:" + *preview.mimeType + ";base64," + icons::image_data::EncodeBase64(*bytes);
        preview.kind = SearchPreviewKind::kImage;
        return preview;
    }
    if (IsTextPreviewExtension(preview.extension)) {
        auto snippet = ReadTextSnippet(path, regular ? size : 0);
        if (!snippet) return std::move(snippet).takeError();
        preview.textSnippet = std::move(snippet->text);
        preview.textTruncated = snippet->truncated;
        preview.kind = SearchPreviewKind::kText;
    }
    return preview;
}

std::string SearchPreviewJson(const SearchPreview& preview) {
    static constexpr std::string_view kKinds[] = {"info", "image", "text"};
    nlohmann::ordered_json json;
    json["path"] = preview.path;
    json["name"] = preview.name;
    json["extension"] = preview.extension;
    json["kind"] = kKinds[static_cast<int>(preview.kind)];
    json["isDirectory"] = preview.isDirectory;
    json["size"] = Nullable(preview.size);
    json["modifiedAt"] = Nullable(preview.modifiedAt);
    json["mimeType"] = Nullable(preview.mimeType);
    json["imageDataUrl"] = Nullable(preview.imageDataUrl);
    json["textSnippet"] = Nullable(preview.textSnippet);
    json["textTruncated"] = preview.textTruncated;
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pinnacove::search
