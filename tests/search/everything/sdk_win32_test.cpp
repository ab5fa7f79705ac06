// The SDK loader and the reply window on Windows (run under Wine).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text_encoding.h"
#include "base/win32/window_class.h"
#include "search/everything/reply_state.h"
#include "search/everything/reply_window_win32.h"
#include "search/everything/sdk_library.h"

namespace pinnacove::search {
namespace {
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string BesideTest(const char* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, n);
    path = path.substr(0, path.find_last_of(L"\\/") + 1);
    return WideToUtf8(path) + name;
}

TEST(EverythingSdkLoader, MissingLibraryAndMissingExports) {
    const std::string missing = BesideTest("no-such-sdk.dll");
    auto none = LoadEverythingSdk(missing);
    ASSERT_FALSE(none);
    EXPECT_THAT(none.error(), StartsWith("Failed to load Everything DLL " + missing + ": "));

    auto noReset = LoadEverythingSdk(BesideTest("stub_sdk_no_reset.dll"));
    ASSERT_FALSE(noReset);
    EXPECT_THAT(noReset.error(), StartsWith("Failed to load symbol Everything_Reset: "));

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    auto foreign = LoadEverythingSdk(WideToUtf8(system) + "\\version.dll");
    ASSERT_FALSE(foreign);
    EXPECT_THAT(foreign.error(), StartsWith("Failed to load symbol Everything_SetSearchW: "));
}

TEST(EverythingSdkLoader, OptionalExportsMayBeMissing) {
    auto sdk = LoadEverythingSdk(BesideTest("stub_sdk_no_optional.dll"));
    ASSERT_TRUE(sdk) << sdk.error();
    EXPECT_EQ(sdk->fn.IsFolderResult, nullptr);
    EXPECT_EQ(sdk->fn.IsFileResult, nullptr);
    EXPECT_EQ(sdk->fn.GetResultRunCount, nullptr);
    EXPECT_NE(sdk->fn.Reset, nullptr);
    EXPECT_EQ(sdk->fn.GetLastError(), 2u);

    auto count = IncrementEverythingRunCount(BesideTest("stub_sdk_no_optional.dll"), "C:\\a.txt");
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 7u);

    // The stub's engine is "not running": major 0 with code 2.
    auto status =
        QueryEverythingStatus(LoadEverythingSdk, BesideTest("stub_sdk_no_optional.dll"), [](std::string_view) {});
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (EverythingStatus{false, false}));
}

SdkBool MatchesDwData(std::uint32_t message, std::uintptr_t, std::intptr_t lParam, SdkDword id) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    return message == WM_COPYDATA && data != nullptr && data->dwData == id;
}

TEST(EverythingReplyWindow, TakesOnlyTheAwaitedReply) {
    // A class left registered earlier in the process counts as registered.
    ASSERT_TRUE(win32::EnsureWindowClass(EverythingReplyClassName(), EverythingReplyWndProc));
    auto window = CreateEverythingReplyWindow();
    ASSERT_TRUE(window) << window.error();
    EXPECT_EQ(GetParent(*window), nullptr);
    wchar_t className[64];
    GetClassNameW(*window, className, 64);
    EXPECT_STREQ(className, L"PinnacoveEverythingSdkReplyWindow");

    COPYDATASTRUCT data{};
    data.dwData = 42;
    CloseReplyState();
    EXPECT_EQ(SendMessageW(*window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);  // closed: not taken

    ExpectReply(MatchesDwData, 41);
    EXPECT_EQ(SendMessageW(*window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);  // another id
    EXPECT_EQ(CurrentReplyStatus(), ReplyStatus::kWaiting);
    ExpectReply(MatchesDwData, 42);
    EXPECT_EQ(SendMessageW(*window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    EXPECT_EQ(CurrentReplyStatus(), ReplyStatus::kReceived);
    CloseReplyState();
    DestroyWindow(*window);
}

}  // namespace
}  // namespace pinnacove::search
