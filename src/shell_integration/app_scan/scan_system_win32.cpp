// The Win32 side of the scan: FindFirstFileExW listings (attributes and reparse tags straight
// from the search data), SHGetKnownFolderPath, the registry read through bounded buffers, the
// process environment, and the Store applications of the shell's AppsFolder.
#include <windows.h>
#include <objbase.h>

#include <knownfolders.h>
#include <propkey.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>

#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "library/icon_shell/shortcut_file.h"
#include "shell_integration/app_scan/scan_system.h"

namespace pinnacove::app_scan {

namespace fs = std::filesystem;

namespace {

bool IsWellFormed(std::wstring_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const wchar_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// A NUL inside would cut the path short at the system's boundary.
std::optional<std::wstring> WidePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    return Utf8ToWide(path);
}

// The attributes of what the path names, a link's target for a link; nothing when it does not
// exist (a dangling link included).
std::optional<DWORD> TargetAttributes(std::string_view path) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return attributes;
    const win32::UniqueHandle file =
        win32::AdoptFileHandle(CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    return info.dwFileAttributes;
}

HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const KNOWNFOLDERID& FolderId(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::kPrograms:
            return FOLDERID_Programs;
        case KnownFolder::kCommonPrograms:
            return FOLDERID_CommonPrograms;
        case KnownFolder::kDesktop:
            return FOLDERID_Desktop;
        case KnownFolder::kPublicDesktop:
            return FOLDERID_PublicDesktop;
        case KnownFolder::kQuickLaunch:
            return FOLDERID_QuickLaunch;
    }
    return FOLDERID_Programs;
}

// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5: the application user model id.
constexpr PROPERTYKEY kAppUserModelIdKey = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

std::optional<std::string> TakeShellString(PWSTR text) {
    const win32::UniqueCoTaskMem<PWSTR> owned(text);
    if (!text) return std::nullopt;
    return WideToUtf8(text);
}

StoreAppItem ReadStoreItem(IShellItem* item) {
    StoreAppItem read;
    win32::ComPtr<IShellItem2> item2;
    if (FAILED(item->QueryInterface(IID_IShellItem2, item2.Out()))) return read;
    PWSTR id = nullptr;
    if (SUCCEEDED(item2->GetString(kAppUserModelIdKey, &id))) {
        read.appUserModelId = TakeShellString(id);
    } else {
        CoTaskMemFree(id);
    }
    PWSTR name = nullptr;
    if (SUCCEEDED(item2->GetDisplayName(SIGDN_NORMALDISPLAY, &name))) {
        read.displayName = TakeShellString(name);
    } else {
        CoTaskMemFree(name);
    }
    return read;
}

class Win32ScanSystem final : public ScanSystem {
public:
    std::optional<std::vector<DirectoryEntry>> ListDirectory(const fs::path& folder) override {
        std::wstring pattern = folder.native();
        if (pattern.empty()) return std::nullopt;
        if (pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
        pattern.push_back(L'*');
        WIN32_FIND_DATAW data{};
        const win32::UniqueFindHandle search = win32::AdoptFindHandle(FindFirstFileExW(
            pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!search) {
            if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<DirectoryEntry>();
            return std::nullopt;
        }
        std::vector<DirectoryEntry> entries;
        do {
            const std::wstring_view name(data.cFileName);
            if (name.empty() || name == L"." || name == L"..") continue;
            DirectoryEntry entry;
            entry.path = folder / std::wstring(name);
            entry.pathText = WideToUtf8(entry.path.native());
            entry.name = WideToUtf8(name);
            entry.nameValid = IsWellFormed(name);
            entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.isReparsePoint = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // dwReserved0 holds the reparse tag exactly when the entry is a reparse point.
            if (entry.isReparsePoint) entry.reparseTag = data.dwReserved0;
            entries.push_back(std::move(entry));
        } while (FindNextFileW(search.Get(), &data));
        return entries;
    }

    std::optional<std::string> KnownFolderPath(KnownFolder folder) override {
        PWSTR raw = nullptr;
        const HRESULT hr = SHGetKnownFolderPath(FolderId(folder), 0, nullptr, &raw);
        const win32::UniqueCoTaskMem<PWSTR> path(raw);
        if (FAILED(hr) || !raw) return std::nullopt;
        const std::wstring_view text(raw);
        if (text.empty() || !IsWellFormed(text)) return std::nullopt;
        return WideToUtf8(text);
    }

    bool IsDirectory(std::string_view path) override {
        const std::optional<DWORD> attributes = TargetAttributes(path);
        return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool IsFile(std::string_view path) override {
        const std::optional<DWORD> attributes = TargetAttributes(path);
        return attributes && !(*attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    std::optional<std::vector<std::string>> RegistrySubkeys(RegistryRoot root, std::string_view key) override {
        win32::UniqueHKey opened;
        if (RegOpenKeyExW(RootKey(root), Utf8ToWide(key).c_str(), 0, KEY_READ, opened.Out()) != ERROR_SUCCESS)
            return std::nullopt;
        std::vector<std::string> names;
        // Key names are at most 255 units.
        std::array<wchar_t, 256> buffer{};
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(buffer.size());
            const LSTATUS status =
                RegEnumKeyExW(opened.Get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_MORE_DATA) continue;
            if (status != ERROR_SUCCESS) break;
            names.push_back(WideToUtf8(std::wstring_view(buffer.data(), length)));
        }
        return names;
    }

    std::optional<RegistryValue> RegistryDefaultValue(RegistryRoot root, std::string_view key) override {
        win32::UniqueHKey opened;
        if (RegOpenKeyExW(RootKey(root), Utf8ToWide(key).c_str(), 0, KEY_READ, opened.Out()) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(opened.Get(), nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        RegistryValue value;
        value.type = type;
        if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return value;
        // A path is far shorter; a larger value is not read at all. The size may count one
        // terminating NUL beyond the text.
        if (bytes > (kMaxRegistryValueUnits + 1) * sizeof(wchar_t)) return std::nullopt;
        std::wstring units((bytes + 1) / sizeof(wchar_t), L'\0');
        DWORD read = static_cast<DWORD>(units.size() * sizeof(wchar_t));
        if (RegQueryValueExW(opened.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &read) !=
            ERROR_SUCCESS)
            return std::nullopt;  // also when the value grew in between (ERROR_MORE_DATA)
        units.resize(std::min<std::size_t>(units.size(), read / sizeof(wchar_t)));
        value.type = type;
        value.units.assign(units.begin(), units.end());
        return value;
    }

    std::optional<std::string> Environment(std::string_view name) override {
        const std::wstring wideName = Utf8ToWide(name);
        SetLastError(ERROR_SUCCESS);
        const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
        if (size == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        std::wstring value(size, L'\0');
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
        if (length == 0 || length >= size) return std::nullopt;  // changed in between
        value.resize(length);
        if (!IsWellFormed(value)) return std::nullopt;
        return WideToUtf8(value);
    }

    void EnumerateStoreApps(const std::function<bool(const StoreAppItem&)>& visit) override {
        // Entered and left for this enumeration only: the pool thread goes back to whatever
        // apartment it was in (or none) for the next job.
        const win32::ScopedComInit com(COINIT_APARTMENTTHREADED);
        if (!com.Initialized() && !com.ChangedMode()) return;
        win32::ComPtr<IShellItem> folder;
        if (FAILED(SHCreateItemInKnownFolder(FOLDERID_AppsFolder, 0, nullptr, IID_IShellItem, folder.Out()))) return;
        win32::ComPtr<IEnumShellItems> items;
        if (FAILED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_IEnumShellItems, items.Out()))) return;
        constexpr ULONG kBatch = 16;
        for (;;) {
            std::array<IShellItem*, kBatch> batch{};
            ULONG fetched = 0;
            const HRESULT hr = items->Next(kBatch, batch.data(), &fetched);
            // Owned before anything else is looked at, so every fetched item is released.
            std::array<win32::ComPtr<IShellItem>, kBatch> owned;
            const ULONG count = std::min(fetched, kBatch);
            for (ULONG i = 0; i < count; ++i) *owned[i].OutTyped() = batch[i];
            if (FAILED(hr) || count == 0) return;
            for (ULONG i = 0; i < count; ++i) {
                if (!owned[i]) continue;
                if (!visit(ReadStoreItem(owned[i].Get()))) return;
            }
        }
    }

    std::optional<std::string> ShortcutTarget(const std::string& path) override {
        return icons::SystemShortcutTargetCache().Target(path);
    }
};

}  // namespace

ScanSystem& SystemScanSystem() {
    static Win32ScanSystem system;
    return system;
}

}  // namespace pinnacove::app_scan
