// The registry's uninstall entries, file tests, the environment and CreateProcessW on Windows.
#include <windows.h>

#include <iterator>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "search/runtime/everything_install.h"

namespace pinnacove::search {
namespace {

constexpr const wchar_t* kUninstallPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kWowUninstallPath = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

win32::UniqueHKey OpenRoot(UninstallRoot root) {
    HKEY hive = root == UninstallRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const wchar_t* path = root == UninstallRoot::kLocalMachineWow6432 ? kWowUninstallPath : kUninstallPath;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return win32::UniqueHKey();
    return win32::UniqueHKey(key);
}

// A REG_SZ or REG_EXPAND_SZ value as stored (references not expanded), without its NULs at the end.
std::optional<std::string> StringValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    data.resize(size / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') data.pop_back();
    return WideToUtf8(data);
}

std::wstring QuotedCommandLine(const std::wstring& exe, const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + exe + L"\"";
    for (const auto& argument : arguments) line += L" " + Utf8ToWide(argument);
    return line;
}

class Win32InstallSystem : public InstallSystem {
public:
    std::optional<std::vector<std::string>> UninstallSubkeys(UninstallRoot root) override {
        const auto key = OpenRoot(root);
        if (!key) return std::nullopt;
        std::vector<std::string> names;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = static_cast<DWORD>(std::size(name));
            const LONG status = RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS) continue;  // a name that cannot be read is skipped
            names.push_back(WideToUtf8(std::wstring_view(name, length)));
        }
        return names;
    }

    std::optional<UninstallEntry> ReadUninstallEntry(UninstallRoot root, const std::string& subkey) override {
        const auto parent = OpenRoot(root);
        if (!parent) return std::nullopt;
        HKEY raw = nullptr;
        if (RegOpenKeyExW(parent.Get(), Utf8ToWide(subkey).c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        const win32::UniqueHKey key(raw);
        return UninstallEntry{StringValue(key.Get(), L"DisplayName"), StringValue(key.Get(), L"InstallLocation"),
                              StringValue(key.Get(), L"DisplayIcon"), StringValue(key.Get(), L"DisplayVersion")};
    }

    bool Exists(const std::string& path) override {
        return !path.empty() && GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::optional<std::string> Environment(std::string_view name) override {
        const std::wstring wideName = Utf8ToWide(name);
        const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
        if (needed == 0) return std::nullopt;
        std::wstring value(needed, L'\0');
        const DWORD written = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
        if (written == 0 || written >= needed) return std::nullopt;
        value.resize(written);
        return WideToUtf8(value);
    }

    Status Spawn(const std::string& exe, const std::vector<std::string>& arguments,
                 const std::string& workingDir) override {
        const std::wstring program = Utf8ToWide(exe);
        std::wstring line = QuotedCommandLine(program, arguments);
        const std::wstring folder = Utf8ToWide(workingDir);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Standard input, output and error connected to nothing.
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                            &process)) {
            return Err(win32::SystemErrorText(GetLastError()));
        }
        const win32::UniqueHandle processHandle(process.hProcess);
        const win32::UniqueHandle threadHandle(process.hThread);
        return {};
    }
};

}  // namespace

InstallSystem& SystemInstallSystem() {
    static Win32InstallSystem system;
    return system;
}

}  // namespace pinnacove::search
