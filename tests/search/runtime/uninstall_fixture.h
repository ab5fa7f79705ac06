#pragma once
// Test support (Windows): uninstall entries written under HKCU for one test and deleted again
// at its end. Tests using it hold the ctest lock "everything-uninstall-entries", so that the
// no-installation test never sees them.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pinnacove::search::testing {

inline constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class UninstallFixture {
public:
    UninstallFixture() = default;
    UninstallFixture(const UninstallFixture&) = delete;
    UninstallFixture& operator=(const UninstallFixture&) = delete;
    ~UninstallFixture() {
        for (const auto& name : m_names)
            RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kUninstallKey) + L"\\" + name).c_str());
    }
    void Add(const std::wstring& subkey, std::initializer_list<std::pair<const wchar_t*, std::wstring>> values) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kUninstallKey) + L"\\" + subkey).c_str(), 0, nullptr,
                                  0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const auto& [name, data] : values) {
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        }
        RegCloseKey(key);
        m_names.push_back(subkey);
    }

private:
    std::vector<std::wstring> m_names;
};

}  // namespace pinnacove::search::testing
