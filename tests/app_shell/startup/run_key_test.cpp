#include <windows.h>

#include <gtest/gtest.h>

#include "app_shell/startup/launch_on_startup.h"
#include "base/win32/handles.h"

namespace pinnacove {
namespace {

// Uses the real per-user Run key of the test prefix and leaves it as it found it.
TEST(SystemRunKey, WritesReadsAndRemovesTheValue) {
    auto key = startup::CreateSystemRunKey();
    auto before = key->Read();
    ASSERT_TRUE(before) << before.error();

    const std::string data = "\"C:\\Program Files\\启动台\\pinnacove.exe\" --hidden";
    ASSERT_TRUE(key->Write(data));
    auto read = key->Read();
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->value_or("<none>"), data);

    ASSERT_TRUE(key->Remove());
    EXPECT_FALSE(key->Read()->has_value());
    EXPECT_TRUE(key->Remove());  // already gone

    if (*before) ASSERT_TRUE(key->Write(**before));
}

TEST(SystemRunKey, AValueOfAnotherTypeIsAReadError) {
    win32::UniqueHKey run;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, run.Out(), nullptr),
              ERROR_SUCCESS);
    const DWORD number = 1;
    RegSetValueExW(run.Get(), L"Pinnacove", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    auto read = startup::CreateSystemRunKey()->Read();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().rfind("无法读取 Windows 开机自启状态：", 0), 0u) << read.error();
    RegDeleteValueW(run.Get(), L"Pinnacove");
}

}  // namespace
}  // namespace pinnacove
