#include <windows.h>

#include "app_shell/startup/launch_on_startup.h"
#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"

namespace pinnacove::startup {
namespace {

constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Pinnacove";

std::string SystemErrorText(LSTATUS code) {
    return win32::SystemErrorText(static_cast<DWORD>(code));
}

// The Run key, opened (or created) for reading and writing.
Result<win32::UniqueHKey> OpenRunKey() {
    win32::UniqueHKey key;
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    if (status != ERROR_SUCCESS) return Err("无法打开 Windows 开机启动注册表项：" + SystemErrorText(status));
    return key;
}

class SystemRunKey final : public RunKey {
public:
    Result<std::optional<std::string>> Read() override {
        auto key = OpenRunKey();
        if (!key) return std::move(key).takeError();
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key->Get(), kValueName, nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::optional<std::string>();
        if (status == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) {
            return Err("无法读取 Windows 开机自启状态：the value is not text (type " + std::to_string(type) + ")");
        }
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        if (status == ERROR_SUCCESS) {
            size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            status =
                RegQueryValueExW(key->Get(), kValueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        }
        if (status != ERROR_SUCCESS) return Err("无法读取 Windows 开机自启状态：" + SystemErrorText(status));
        // A multi-string reads as its first string; stored text need not end with a NUL.
        data.resize(size / sizeof(wchar_t));
        if (const auto nul = data.find(L'\0'); nul != std::wstring::npos) data.resize(nul);
        return std::optional<std::string>(WideToUtf8(data));
    }

    Status Write(const std::string& data) override {
        auto key = OpenRunKey();
        if (!key) return std::move(key).takeError();
        const std::wstring wide = Utf8ToWide(data);
        const LSTATUS status =
            RegSetValueExW(key->Get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) return Err("无法写入 Windows 开机自启配置：" + SystemErrorText(status));
        return {};
    }

    Status Remove() override {
        auto key = OpenRunKey();
        if (!key) return std::move(key).takeError();
        const LSTATUS status = RegDeleteValueW(key->Get(), kValueName);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            return Err("无法移除 Windows 开机自启配置：" + SystemErrorText(status));
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<RunKey> CreateSystemRunKey() {
    return std::make_unique<SystemRunKey>();
}

}  // namespace pinnacove::startup
