/*
 * Gives library tests an icon platform and a file layer whose failures are steered from outside.
 * The picture methods end in one private writer that puts a file below the data folder and returns
 * its relative path; the shortcut methods share a text format whose first line is the target. The
 * file layer asks one counter before each call, then either returns an injected error without
 * touching the disk or forwards to the system layer. A platform flag fails calls until it is
 * cleared, while the file layer fails a single call, so arm it just before the operation under
 * test.
 */
#pragma once
// Fakes for the icon library's tests: an icon platform that writes real small files under the
// local data folder (pictures as "img:<key>", shortcuts as a text file naming the target) and
// a file layer that can be told to fail its n-th call of one kind. Thread-safe.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "base/paths.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_platform.h"

namespace pinnacove::icons::testing {

class FakePlatform final : public IconPlatform {
public:
    explicit FakePlatform(std::filesystem::path dataDir) : m_dataDir(std::move(dataDir)) {}

    std::atomic<bool> failRender{false};
    std::atomic<bool> failStore{false};
    std::atomic<bool> failShortcut{false};
    // Counts attempts, so failed renders and websites, which write no picture, are included.
    std::atomic<int> renders{0};

    Result<std::string> RenderEntryIcon(const framework::AppHandle&, const EntryProfile& profile,
                                        const std::string& key, IconKind kind) override {
        ++renders;
        if (failRender) {
            (void)Write(IconImagePath(kind, key), "partial");  // a failed render may leave a file behind
            return Err("render failed");
        }
        // A website succeeds with an empty path and no file. The failure flag is checked first, so
        // it fails websites too.
        if (profile.item_type == "website") return std::string();
        return Write(IconImagePath(kind, key), "img:" + key);
    }
    Result<std::string> StoreIconImage(const framework::AppHandle&, const std::vector<std::uint8_t>& bytes,
                                       const std::string& key, IconKind kind) override {
        if (failStore) return Err("store failed");
        return Write(IconImagePath(kind, key), std::string(bytes.begin(), bytes.end()));
    }
    Result<std::string> StoreIconDataUri(const framework::AppHandle& app, const std::string& dataUri,
                                         const std::string& key, IconKind kind) override {
        // Decoding comes before storing, so a malformed URI gives the decode error even while
        // failStore is set.
        auto bytes = DecodeIconBase64(dataUri);
        if (!bytes) return std::move(bytes).takeError();
        return StoreIconImage(app, *bytes, key, kind);
    }
    Result<std::string> StoreCustomIconFile(const framework::AppHandle&, const std::string& path,
                                            const std::string& key, IconKind kind) override {
        if (failStore) return Err("store failed");
        // The source file is not opened; its path becomes the contents, so a test can tell which
        // path was stored.
        return Write(IconImagePath(kind, key), "custom:" + path);
    }
    // The path depends on kind and key alone, so storing again under the same key overwrites the
    // earlier picture. Library key "k1" gives "icons/library/k1.img".
    std::string IconImagePath(IconKind kind, const std::string& key) override {
        const char* folder = kind == IconKind::kLibrary   ? "library"
                             : kind == IconKind::kDesktop ? "desktop"
                                                          : "customapp";
        return std::string("icons/") + folder + "/" + key + ".img";
    }
    // "data:x;base64,<text>" decodes to <text>; anything else is refused.
    Result<std::vector<std::uint8_t>> DecodeIconBase64(const std::string& dataUri) override {
        const auto comma = dataUri.find(',');
        if (dataUri.rfind("data:", 0) != 0 || comma == std::string::npos) return Err("Invalid data URI");
        // Takes the bytes after the first comma: in "data:x;base64,red" the comma is at 13, so the
        // copy starts at 14 and gives "red".
        return std::vector<std::uint8_t>(dataUri.begin() + static_cast<long>(comma) + 1, dataUri.end());
    }
    // The contents follow the comma unencoded, the form DecodeIconBase64 takes back. The path is
    // used as given, not joined to the data folder.
    std::optional<std::string> ImageFileDataUri(const std::string& path) override {
        std::ifstream in(PathFromUtf8(path), std::ios::binary);
        if (!in) return std::nullopt;
        return "data:file;base64," + std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string ReadImageDataUri(const std::string& path) override { return ImageFileDataUri(path).value_or(""); }
    // A missing file, an empty file and a blank first line all count as no target. Any other text
    // file passes for a shortcut: one holding "x" resolves to "x".
    std::optional<std::string> ResolveShortcutTarget(const std::string& path) override {
        std::ifstream in(PathFromUtf8(path));
        std::string target;
        if (!std::getline(in, target) || target.empty()) return std::nullopt;
        return target;
    }
    std::optional<std::string> CachedShortcutTarget(const std::string& path) override {
        return ResolveShortcutTarget(path);
    }
    Status CreateShortcutFile(const std::string& path, const std::string& target, const std::string& args,
                              const std::string& dir) override {
        // Checked before the file is opened, because opening truncates it: an injected failure
        // leaves an existing shortcut intact.
        if (failShortcut) return Err("shortcut failed");
        std::ofstream out(PathFromUtf8(path), std::ios::binary);
        out << target << "\n" << args << "\n" << dir << "\n";
        return {};
    }
    Status UpdateShortcutOptions(const std::string& path, const std::string& args, const std::string& dir) override {
        // The target must be read first, since CreateShortcutFile rewrites the whole file.
        auto target = ResolveShortcutTarget(path);
        if (!target) return Err("not a shortcut");
        return CreateShortcutFile(path, *target, args, dir);
    }

private:
    Result<std::string> Write(const std::string& relative, const std::string& contents) {
        const auto full = m_dataDir / PathFromUtf8(relative);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out << contents;
        return relative;
    }
    std::filesystem::path m_dataDir;
};

enum class FileOp { kRead, kReplace, kRemove, kCopy, kMkdir };

// Passes every call to the real layer except the n-th call (1-based) of `failing`.
class FaultyFiles final : public FileLayer {
public:
    // Restarts the count and replaces any earlier setting. FailNth(FileOp::kReplace, 2) lets the
    // next replace through, fails the second and passes the third and later ones.
    void FailNth(FileOp op, int n) {
        std::lock_guard lock(m_mutex);
        m_failing = op;
        m_failAt = n;
        m_seen = 0;
    }
    // The kind is irrelevant here: a position of 0 turns injection off.
    void Heal() { FailNth(FileOp::kRead, 0); }

    Result<std::optional<std::string>> ReadFile(const std::filesystem::path& path, std::uintmax_t max) override {
        if (Hit(FileOp::kRead)) return Err("injected read failure");
        return SystemFileLayer().ReadFile(path, max);
    }
    Status ReplaceContents(const std::filesystem::path& target, const std::filesystem::path& temporary,
                           std::string_view contents) override {
        if (Hit(FileOp::kReplace)) return Err("Failed to replace icon snapshot: injected");
        return SystemFileLayer().ReplaceContents(target, temporary, contents);
    }
    Status RemoveFile(const std::filesystem::path& path) override {
        if (Hit(FileOp::kRemove)) return Err("injected remove failure");
        return SystemFileLayer().RemoveFile(path);
    }
    Status CopyTo(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (Hit(FileOp::kCopy)) return Err("injected copy failure");
        return SystemFileLayer().CopyTo(from, to);
    }
    Status CreateDirectories(const std::filesystem::path& path) override {
        if (Hit(FileOp::kMkdir)) return Err("injected mkdir failure");
        return SystemFileLayer().CreateDirectories(path);
    }

private:
    // Counts only calls of the failing kind. Checking and counting under one lock means two
    // threads cannot both take the n-th call; the lock is released before the real file work
    // starts.
    bool Hit(FileOp op) {
        std::lock_guard lock(m_mutex);
        if (op != m_failing || m_failAt == 0) return false;
        return ++m_seen == m_failAt;
    }
    std::mutex m_mutex;
    FileOp m_failing = FileOp::kRead;
    int m_failAt = 0;
    int m_seen = 0;
};

}  // namespace pinnacove::icons::testing
