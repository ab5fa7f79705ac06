// New items on Windows. Every creation is exclusive (CreateDirectoryW, CreateFileW with
// CREATE_NEW, CopyFileW refusing an existing destination), so that a name another program took
// after the free-name check is reported as taken instead of being written over.
#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "shell_integration/new_file/new_file.h"

namespace pinnacove::new_file {

namespace {

bool IsTakenError(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

CreateAttempt Failure(DWORD error) {
    if (IsTakenError(error)) return {CreateOutcome::kAlreadyExists, {}};
    return {CreateOutcome::kFailed, win32::SystemErrorText(error)};
}

std::optional<std::string> KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    // The shell allocates the text even on some failures; it is freed either way.
    win32::UniqueCoTaskMem<PWSTR> path(raw);
    if (FAILED(result) || !path) return std::nullopt;
    return WideToUtf8(path.Get());
}

class Win32NewFilePlatform final : public NewFilePlatform {
public:
    bool IsFolder(const std::string& path) override {
        std::error_code error;
        return std::filesystem::is_directory(PathFromUtf8(path), error);
    }

    bool IsFile(const std::string& path) override {
        std::error_code error;
        return std::filesystem::is_regular_file(PathFromUtf8(path), error);
    }

    bool Exists(const std::string& path) override {
        std::error_code error;
        return std::filesystem::exists(PathFromUtf8(path), error);
    }

    std::optional<std::string> DesktopFolder() override { return KnownFolder(FOLDERID_Desktop); }
    std::optional<std::string> ProfileFolder() override { return KnownFolder(FOLDERID_Profile); }

    CreateAttempt MakeFolder(const std::string& path) override {
        const std::filesystem::path folder = PathFromUtf8(path);
        std::error_code error;
        if (folder.has_parent_path()) {
            std::filesystem::create_directories(folder.parent_path(), error);
            if (error) return {CreateOutcome::kFailed, OsErrorText(error)};
        }
        // The last component by itself: create_directories would also accept an existing folder.
        if (!CreateDirectoryW(folder.c_str(), nullptr)) return Failure(GetLastError());
        return {};
    }

    CreateAttempt MakeFile(const std::string& path, std::string_view bytes) override {
        const std::wstring wide = Utf8ToWide(path);
        auto file = win32::AdoptFileHandle(
            CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return Failure(GetLastError());
        std::size_t written = 0;
        while (written < bytes.size()) {
            DWORD chunk = 0;
            const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1U << 20));
            if (!WriteFile(file.Get(), bytes.data() + written, wanted, &chunk, nullptr) || chunk == 0) {
                const DWORD error = GetLastError();
                file.Reset();
                // The file is ours (CREATE_NEW): a partial one is worse than none.
                DeleteFileW(wide.c_str());
                return {CreateOutcome::kFailed, win32::SystemErrorText(error ? error : ERROR_WRITE_FAULT)};
            }
            written += chunk;
        }
        return {};
    }

    CreateAttempt CopyTemplate(const std::string& source, const std::string& path) override {
        const std::wstring destination = Utf8ToWide(path);
        if (CopyFileW(Utf8ToWide(source).c_str(), destination.c_str(), TRUE)) return {};
        const DWORD error = GetLastError();
        // Refused because the name was taken: the file there is someone else's and stays.
        if (!IsTakenError(error)) DeleteFileW(destination.c_str());
        return Failure(error);
    }

    std::optional<std::string> ReadClassesRootText(const std::string& subKey, const std::string& value) override {
        HKEY raw = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Utf8ToWide(subKey).c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
            return std::nullopt;
        const win32::UniqueHKey key(raw);
        const std::wstring name = Utf8ToWide(value);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
        // Sized from what the system reports; one more unit in case the value grew meanwhile.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) !=
            ERROR_SUCCESS)
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
        text.resize(read / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        if (type == REG_MULTI_SZ) {
            for (wchar_t& unit : text) {
                if (unit == L'\0') unit = L'\n';
            }
        }
        return WideToUtf8(text);
    }

    std::optional<std::string> Environment(const std::string& name) override {
        const std::wstring wide = Utf8ToWide(name);
        std::wstring value(64, L'\0');
        for (;;) {
            SetLastError(ERROR_SUCCESS);
            const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
            if (length == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                value.clear();
                break;
            }
            if (length < value.size()) {
                value.resize(length);
                break;
            }
            value.assign(length, L'\0');
        }
        if (!IsValidUtf16(value)) return std::nullopt;
        return WideToUtf8(value);
    }
};

}  // namespace

NewFilePlatform& SystemNewFilePlatform() {
    static Win32NewFilePlatform platform;
    return platform;
}

}  // namespace pinnacove::new_file
