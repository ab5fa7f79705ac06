#include "library/icon_shell/icon_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "app_shell/local_data/local_data.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "library/icon_shell/shell_image.h"
#include "library/icon_shell/shortcut_file.h"
#include "library/icons/phase_times.h"
#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"
#include "library/image_data/resize.h"
#include "library/targets/entry_kind.h"
#include "library/targets/shell_target.h"
#include "library/targets/url_shortcut.h"

namespace pinnacove::icons {

namespace fs = std::filesystem;

namespace {

// The whole file with one open and, for a picture, one read: the launcher lists every cached
// picture on each load, and under Wine asking for the size first costs a second open of the
// file. Nothing when the file cannot be opened or read or is larger than kMaxEncodedBytes.
std::optional<std::vector<std::uint8_t>> ReadWholeFileOnce(const fs::path& path) {
    constexpr std::size_t kFirstRead = 64 * 1024;
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes(kFirstRead);
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        // One byte past the bound is asked for, to tell a file at the bound from a larger one.
        const std::size_t want = std::min(bytes.size(), image_data::kMaxEncodedBytes + 1) - used;
        const std::size_t got = std::fread(bytes.data() + used, 1, want, file);
        used += got;
        if (used > image_data::kMaxEncodedBytes) {
            ok = false;
            break;
        }
        if (got < want) {
            ok = std::ferror(file) == 0;
            break;
        }
        bytes.resize(bytes.size() * 2);
    }
    std::fclose(file);
    if (!ok) return std::nullopt;
    bytes.resize(used);
    return bytes;
}

std::string_view KindName(IconKind kind) {
    switch (kind) {
        case IconKind::kLibrary:
            return "library";
        case IconKind::kDesktop:
            return "desktop";
        case IconKind::kCustomApp:
            return "customapp";
    }
    return "library";
}

std::string Trimmed(std::string_view text) {
    return std::string(unicode::TrimWhiteSpace(text));
}

// The key becomes a file name inside the cache folder; anything that could make it name
// another place (separators, a drive, "." or "..") or an invalid Windows name is refused.
Status CheckCacheKey(const std::string& key) {
    bool valid = !key.empty() && key != "." && key != "..";
    for (const unsigned char c : key) {
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            valid = false;
    }
    if (!valid) return Err("Icon cache key `" + key + "` is not a valid file name");
    return {};
}

Status WriteWholeFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
        const int code = errno != 0 ? errno : EIO;
        return Err(OsErrorText(std::error_code(code, std::generic_category())));
    }
    return {};
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(PathFromUtf8(path), ec);
}

}  // namespace

std::string IconImagePath(IconKind kind, const std::string& key) {
    return "icons/" + std::string(KindName(kind)) + "/" + key + ".img";
}

std::uint32_t EntryIconSize(const std::string& itemType, std::uint32_t dpi) {
    const std::int64_t base = itemType == "special" ? 512 : 72;
    const double scaled = std::round(static_cast<double>(base) * dpi / 96.0);
    std::int64_t size = 0;
    if (std::isfinite(scaled)) {
        size =
            static_cast<std::int64_t>(std::clamp(scaled, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    }
    return static_cast<std::uint32_t>(std::max(size, base));
}

Result<std::string> IconFiles::RenderEntryIcon(const framework::AppHandle& app, const EntryProfile& profile,
                                               const std::string& key, IconKind kind) {
    TimedPhase dpiPhase("dpi");
    const std::uint32_t size = EntryIconSize(profile.item_type, m_shell.ScreenDpi());
    dpiPhase.Stop();
    TimedPhase shellPhase("shell");
    std::optional<std::string> picture;
    if (profile.item_type == "special") {
        picture = ShellItemIcon(m_shell, profile.path, size);
    } else {
        if (profile.item_type == "shortcut") {
            // A shortcut to a picture (or an Internet shortcut whose icon is one) shows the
            // picture itself, without asking the shell.
            const std::string path = Trimmed(profile.path);
            std::string candidate;
            if (HasExtensionIgnoreCase(path, "url")) {
                if (const auto shortcut = ReadInternetShortcut(path)) candidate = Trimmed(shortcut->icon_file);
            } else {
                candidate = Trimmed(profile.target_path);
            }
            if (!candidate.empty() && HasImageExtension(candidate)) picture = ImageFilePngDataUri(candidate, size);
        }
        if (!picture) {
            auto icon = ExtractEntryIcon(m_shell, profile.path, profile.target_path, profile.item_type, size);
            if (!icon.empty()) picture = std::move(icon);
        }
    }
    shellPhase.Stop();
    if (!picture) return std::string();
    auto bytes = image_data::DecodeIconBase64(*picture);
    if (!bytes) return std::move(bytes).takeError();
    // Every source above hands back a PNG of our own encoder: decoding it again to check it
    // would only cost a large drop a few milliseconds a file.
    return WriteIconImage(app, *bytes, key, kind);
}

Result<std::string> IconFiles::StoreIconImage(const framework::AppHandle& app, std::span<const std::uint8_t> bytes,
                                              const std::string& key, IconKind kind) {
    if (!image_data::DetectImageFormat(bytes)) return Err("Icon image data is not supported");
    TimedPhase decodePhase("picture_check");
    if (auto decoded = image_data::DecodeImage(bytes); !decoded)
        return Err("Icon image data could not be decoded: " + decoded.error());
    decodePhase.Stop();
    return WriteIconImage(app, bytes, key, kind);
}

Result<std::string> IconFiles::WriteIconImage(const framework::AppHandle& app, std::span<const std::uint8_t> bytes,
                                              const std::string& key, IconKind kind) {
    TimedPhase writePhase("picture_write");
    if (auto status = CheckCacheKey(key); !status) return std::move(status).takeError();
    auto dataDir = local_data::AppLocalDataDir(app);
    if (!dataDir) return std::move(dataDir).takeError();
    const fs::path folder = *dataDir / "icons" / std::string(KindName(kind));
    const fs::path file = folder / PathFromUtf8(key + ".img");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Err("Failed to create icon directory " + PathToUtf8(folder) + ": " + OsErrorText(ec));
    // Forgotten before and after: a failed write may have left part of a file behind.
    m_pictureUris.Forget(file);
    const auto written = WriteWholeFile(file, bytes);
    m_pictureUris.Forget(file);
    if (!written) return Err("Failed to write icon file " + PathToUtf8(file) + ": " + written.error());
    return IconImagePath(kind, key);
}

Result<std::string> IconFiles::StoreIconDataUri(const framework::AppHandle& app, const std::string& dataUri,
                                                const std::string& key, IconKind kind) {
    auto bytes = image_data::DecodeIconBase64(dataUri);
    if (!bytes) return std::move(bytes).takeError();
    return StoreIconImage(app, *bytes, key, kind);
}

Result<std::string> IconFiles::StoreCustomIconFile(const framework::AppHandle& app, const std::string& customIconPath,
                                                   const std::string& key, IconKind kind) {
    if (!IsRegularFile(customIconPath)) return Err("Custom icon path does not point to a file");
    auto bytes = image_data::ReadFileBounded(PathFromUtf8(customIconPath));
    if (!bytes) return Err("Failed to read custom icon " + customIconPath + ": " + bytes.error());
    if (image_data::DetectImageFormat(*bytes) && image_data::DecodeImage(*bytes))
        return StoreIconImage(app, *bytes, key, kind);
    // Not a picture: the icon the shell shows for the file (a program, a library, a document).
    const auto profile =
        ClassifyEntryKind(customIconPath, [this](const std::string& link) { return m_links.ReadTarget(link); });
    if (!profile) return Err("Custom icon file does not exist or is not supported");
    auto stored = RenderEntryIcon(app, *profile, key, kind);
    if (!stored) return stored;
    if (stored->empty()) return Err("Failed to extract an icon from the custom icon file");
    return stored;
}

std::optional<std::string> IconFiles::ImageFileDataUri(const std::string& path) {
    const auto bytes = image_data::ReadFileBounded(PathFromUtf8(path));
    if (!bytes || !image_data::DecodeImage(*bytes)) return std::nullopt;
    return image_data::ImageDataUri(*bytes);
}

std::string IconFiles::ReadImageDataUri(const std::string& path) {
    return m_pictureUris.Get(PathFromUtf8(path), [](const fs::path& file) -> std::optional<std::string> {
        const auto bytes = ReadWholeFileOnce(file);
        if (!bytes) return std::nullopt;
        return image_data::ImageDataUri(*bytes);
    });
}

std::optional<std::string> IconFiles::ImageFilePngDataUri(const std::string& path, std::uint32_t size) {
    const auto bytes = image_data::ReadFileBounded(PathFromUtf8(path));
    if (!bytes) return std::nullopt;
    const auto image = image_data::DecodeImage(*bytes);
    if (!image) return std::nullopt;
    const auto edge = static_cast<std::int32_t>(std::clamp<std::uint32_t>(size, 1, 8192));
    const auto png = image_data::EncodePng(image_data::FitInto(*image, edge));
    if (!png) return std::nullopt;
    return image_data::PngDataUri(*png);
}

std::string IconFiles::GetDragPreviewIcon(const std::string& path, std::uint32_t size) {
    if (ParseShellNamespaceTarget(path)) return ShellItemIcon(m_shell, path, size).value_or(std::string());
    if (IsAppsFolderTarget(path)) {
        const auto appId = AppsFolderAppId(path);
        if (!appId) return {};
        const std::string name = std::string(kAppsFolderNamespace) + "\\" + *appId;
        return ShellItemIcon(m_shell, name, size).value_or(std::string());
    }
    std::error_code ec;
    const auto status = fs::status(PathFromUtf8(path), ec);
    if (ec || !fs::exists(status)) return {};
    if (fs::is_regular_file(status) && HasImageExtension(path)) {
        if (auto picture = ImageFilePngDataUri(path, size)) return std::move(*picture);
    }
    const auto kind = KindOfExistingPath(path, fs::is_directory(status),
                                         [this](const std::string& link) { return m_links.ReadTarget(link); });
    return ExtractEntryIcon(m_shell, path, kind.target_path, kind.item_type, size);
}

Result<std::string> IconFiles::GetCustomIconSource(const std::string& path) {
    if (!IsRegularFile(path)) return Err("Custom icon path does not point to a file");
    if (auto uri = ImageFileDataUri(path)) return std::move(*uri);
    if (auto preview = GetDragPreviewIcon(path, 512); !preview.empty()) return preview;
    return Err("Custom icon could not be extracted");
}

}  // namespace pinnacove::icons
