#include "library/icons/file_layer.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/random.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

// fopen reports C errno values, not system error codes.
std::string ErrnoText(int code) {
    return OsErrorText(std::error_code(code, std::generic_category()));
}

class SystemFiles final : public FileLayer {
public:
    Result<std::optional<std::string>> ReadFile(const fs::path& path, std::uintmax_t maxBytes) override {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (status.type() == fs::file_type::not_found) return std::optional<std::string>();
        if (error) return Err(ErrorText(error));
        if (!fs::is_regular_file(status)) return Err("not a regular file");
        const std::uintmax_t size = fs::file_size(path, error);
        if (error) return Err(ErrorText(error));
        if (size > maxBytes) return Err("file is larger than " + std::to_string(maxBytes) + " bytes");
        std::FILE* file = nullptr;
#ifdef _WIN32
        file = _wfopen(path.c_str(), L"rb");
#else
        file = std::fopen(path.c_str(), "rb");
#endif
        if (!file) return Err(ErrnoText(errno));
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        const bool failed = std::ferror(file) != 0;
        // A file that grew since its size was taken is still capped at what was asked for.
        std::fclose(file);
        if (failed) return Err("read error");
        bytes.resize(read);
        return std::optional<std::string>(std::move(bytes));
    }

    Status ReplaceContents(const fs::path& target, const fs::path& temporary, std::string_view contents) override {
        const auto failure = ReplaceFileContents(target, temporary, contents);
        if (!failure) return {};
        switch (failure->step) {
            case AtomicWriteStep::kCreateTemporary:
                return Err("Failed to create temporary icon snapshot: " + failure->cause);
            case AtomicWriteStep::kWriteTemporary:
                return Err("Failed to write temporary icon snapshot: " + failure->cause);
            case AtomicWriteStep::kFlushTemporary:
                return Err("Failed to sync temporary icon snapshot: " + failure->cause);
            case AtomicWriteStep::kReplaceTarget:
                break;
        }
        return Err("Failed to replace icon snapshot: " + failure->cause);
    }

    Status RemoveFile(const fs::path& path) override {
        std::error_code error;
        fs::remove(path, error);
        if (error) return Err(ErrorText(error));
        return {};
    }

    Status CopyTo(const fs::path& from, const fs::path& to) override {
        std::error_code error;
        fs::copy_file(from, to, fs::copy_options::none, error);
        if (error) return Err(ErrorText(error));
        return {};
    }

    Status CreateDirectories(const fs::path& path) override {
        std::error_code error;
        fs::create_directories(path, error);
        if (error) return Err(ErrorText(error));
        return {};
    }
};

}  // namespace

FileLayer& SystemFileLayer() {
    static SystemFiles files;
    return files;
}

Result<std::string> NewUuidV4() {
    std::array<unsigned char, 16> bytes{};
    if (auto filled = FillRandom(bytes.data(), bytes.size()); !filled) return std::move(filled).takeError();
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace pinnacove::icons
