// Our Everything64.dll against the documented protocol, byte by byte: a window of this test
// takes the engine's class, records what the library sends and answers with lists laid out by
// hand here. Nothing of the stand-in engine is used, so the two cannot agree on a private
// mistake.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

#ifndef PINNACOVE_SDK_DLL
#error "PINNACOVE_SDK_DLL names the built library"
#endif

std::wstring BuildTreePath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return std::wstring(path.begin(), path.end());
}

// What the fake engine window saw last, and what it answers.
struct Seen {
    UINT message = 0;
    WPARAM wParam = 0;
    ULONG_PTR dwData = 0;
    std::vector<std::uint8_t> bytes;
    LRESULT answer = TRUE;
};
Seen g_seen;

LRESULT CALLBACK FakeEngine(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA || message == WM_USER) {
        g_seen.message = message;
        g_seen.wParam = wParam;
        g_seen.bytes.clear();
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            g_seen.dwData = data->dwData;
            const auto* p = static_cast<const std::uint8_t*>(data->lpData);
            g_seen.bytes.assign(p, p + data->cbData);
        }
        return g_seen.answer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::uint32_t DwordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

struct Bytes {
    std::vector<std::uint8_t> data;
    Bytes& Dword(std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) data.push_back(static_cast<std::uint8_t>(v >> s));
        return *this;
    }
    Bytes& Text(const std::wstring& t) {
        Dword(static_cast<std::uint32_t>(t.size()));
        for (wchar_t c : t) {
            data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            data.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        data.push_back(0);
        data.push_back(0);
        return *this;
    }
};

class SdkProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FakeEngine;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"EVERYTHING_TASKBAR_NOTIFICATION";
        RegisterClassExW(&wc);
        m_engine =
            CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(m_engine, nullptr);
        m_reply = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_module = LoadLibraryW(BuildTreePath(PINNACOVE_SDK_DLL).c_str());
        ASSERT_NE(m_module, nullptr);
        g_seen = Seen{};
        Call<void (*)()>("Everything_CleanUp")();
    }
    void TearDown() override {
        if (m_module) FreeLibrary(m_module);
        if (m_reply) DestroyWindow(m_reply);
        if (m_engine) DestroyWindow(m_engine);
    }

    template <class Fn>
    Fn Call(const char* name) {
        auto address = GetProcAddress(m_module, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
    }
    DWORD LastError() { return Call<DWORD (*)()>("Everything_GetLastError")(); }

    HWND m_engine = nullptr;
    HWND m_reply = nullptr;
    HMODULE m_module = nullptr;
};

TEST_F(SdkProtocol, QueryBytesCarryEverySetting) {
    Call<void (*)(LPCWSTR)>("Everything_SetSearchW")(L"\u6587 a");
    Call<void (*)(DWORD)>("Everything_SetRequestFlags")(0x6403);
    Call<void (*)(DWORD)>("Everything_SetSort")(14);
    Call<void (*)(DWORD)>("Everything_SetOffset")(49980);
    Call<void (*)(DWORD)>("Everything_SetMax")(100000);
    Call<void (*)(HWND)>("Everything_SetReplyWindow")(m_reply);
    Call<void (*)(DWORD)>("Everything_SetReplyID")(0x12345679);
    ASSERT_TRUE(Call<BOOL (*)(BOOL)>("Everything_QueryW")(FALSE));
    EXPECT_EQ(LastError(), 0u);

    EXPECT_EQ(g_seen.message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(g_seen.dwData, 18u);  // the second query form, UTF-16
    EXPECT_EQ(g_seen.wParam, reinterpret_cast<WPARAM>(m_reply));
    const auto& b = g_seen.bytes;
    ASSERT_EQ(b.size(), 28u + 4 * 2);
    EXPECT_EQ(DwordAt(b, 0), static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_reply)));
    EXPECT_EQ(DwordAt(b, 4), 0x12345679u);  // the reply id comes back as the reply's dwData
    EXPECT_EQ(DwordAt(b, 8), 0u);
    EXPECT_EQ(DwordAt(b, 12), 49980u);
    EXPECT_EQ(DwordAt(b, 16), 100000u);
    EXPECT_EQ(DwordAt(b, 20), 0x6403u);
    EXPECT_EQ(DwordAt(b, 24), 14u);
    const std::uint8_t text[] = {0x87, 0x65, ' ', 0, 'a', 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data() + 28, text, sizeof text), 0);
}

TEST_F(SdkProtocol, EachMatchSwitchSetsItsOwnSearchFlag) {
    struct Case {
        const char* setter;
        std::uint32_t flag;
    };
    const Case cases[] = {{"Everything_SetMatchCase", 0x1},
                          {"Everything_SetMatchWholeWord", 0x2},
                          {"Everything_SetMatchPath", 0x4},
                          {"Everything_SetRegex", 0x8}};
    Call<void (*)(HWND)>("Everything_SetReplyWindow")(m_reply);
    for (const Case& c : cases) {
        Call<void (*)(BOOL)>(c.setter)(TRUE);
        ASSERT_TRUE(Call<BOOL (*)(BOOL)>("Everything_QueryW")(FALSE));
        EXPECT_EQ(DwordAt(g_seen.bytes, 8), c.flag) << c.setter;
        Call<void (*)(BOOL)>(c.setter)(FALSE);
    }
    // Reset brings back the defaults: name and path, name order, every result, offset 0.
    Call<void (*)(DWORD)>("Everything_SetOffset")(7);
    Call<void (*)()>("Everything_Reset")();
    Call<void (*)(HWND)>("Everything_SetReplyWindow")(m_reply);
    ASSERT_TRUE(Call<BOOL (*)(BOOL)>("Everything_QueryW")(FALSE));
    EXPECT_EQ(DwordAt(g_seen.bytes, 12), 0u);
    EXPECT_EQ(DwordAt(g_seen.bytes, 16), 0xFFFFFFFFu);
    EXPECT_EQ(DwordAt(g_seen.bytes, 20), 0x3u);
    EXPECT_EQ(DwordAt(g_seen.bytes, 24), 1u);
    EXPECT_EQ(g_seen.bytes.size(), 30u);  // an empty text is its NUL alone
}

// A list of two results in the documented form: the folder's data placed first.
Bytes HandMadeList() {
    Bytes b;
    b.Dword(120000).Dword(2).Dword(50).Dword(0x6403).Dword(1);
    Bytes folder;
    folder.Text(L"docs").Text(L"C:\\Users").Dword(3).Text(L"*doc*s").Text(L"C:\\Users");
    Bytes file;
    file.Text(L"a.txt").Text(L"C:\\x").Dword(0).Text(L"*a*.txt").Text(L"C:\\x");
    const std::uint32_t dataStart = 20 + 2 * 8;
    b.Dword(0).Dword(dataStart + static_cast<std::uint32_t>(folder.data.size()));
    b.Dword(0x1).Dword(dataStart);
    b.data.insert(b.data.end(), folder.data.begin(), folder.data.end());
    b.data.insert(b.data.end(), file.data.begin(), file.data.end());
    return b;
}

TEST_F(SdkProtocol, ReplyIsTakenOnlyWithItsIdAndReadFieldByField) {
    auto isReply = Call<BOOL (*)(UINT, WPARAM, LPARAM, DWORD)>("Everything_IsQueryReply");
    Bytes list = HandMadeList();
    COPYDATASTRUCT cds{};
    cds.dwData = 41;
    cds.cbData = static_cast<DWORD>(list.data.size());
    cds.lpData = list.data.data();
    EXPECT_FALSE(isReply(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), 40));
    EXPECT_FALSE(isReply(WM_USER, 0, reinterpret_cast<LPARAM>(&cds), 41));
    ASSERT_TRUE(isReply(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), 41));

    EXPECT_EQ(Call<DWORD (*)()>("Everything_GetNumResults")(), 2u);
    EXPECT_EQ(Call<DWORD (*)()>("Everything_GetTotResults")(), 120000u);
    auto fullPath = Call<DWORD (*)(DWORD, LPWSTR, DWORD)>("Everything_GetResultFullPathNameW");
    wchar_t buffer[64];
    EXPECT_EQ(fullPath(0, buffer, 64), 10u);
    EXPECT_STREQ(buffer, L"C:\\x\\a.txt");
    EXPECT_EQ(fullPath(1, nullptr, 0), 13u);  // the length needed
    EXPECT_EQ(fullPath(1, buffer, 5), 4u);    // cut, with its NUL
    EXPECT_STREQ(buffer, L"C:\\U");
    EXPECT_STREQ(Call<LPCWSTR (*)(DWORD)>("Everything_GetResultHighlightedFileNameW")(1), L"*doc*s");
    EXPECT_STREQ(Call<LPCWSTR (*)(DWORD)>("Everything_GetResultHighlightedPathW")(0), L"C:\\x");
    EXPECT_FALSE(Call<BOOL (*)(DWORD)>("Everything_IsFolderResult")(0));
    EXPECT_TRUE(Call<BOOL (*)(DWORD)>("Everything_IsFileResult")(0));
    EXPECT_TRUE(Call<BOOL (*)(DWORD)>("Everything_IsFolderResult")(1));
    EXPECT_EQ(Call<DWORD (*)(DWORD)>("Everything_GetResultRunCount")(1), 3u);

    EXPECT_EQ(fullPath(2, buffer, 64), 0u);
    EXPECT_EQ(LastError(), 6u);  // invalid index

    // A list whose count runs past its data is not taken.
    Bytes bad = HandMadeList();
    bad.data[4] = 0xFF;
    cds.cbData = static_cast<DWORD>(bad.data.size());
    cds.lpData = bad.data.data();
    EXPECT_FALSE(isReply(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), 41));
}

TEST_F(SdkProtocol, StatusAndRunCountAreSingleMessages) {
    g_seen.answer = 1;
    EXPECT_EQ(Call<DWORD (*)()>("Everything_GetMajorVersion")(), 1u);
    EXPECT_EQ(g_seen.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(g_seen.wParam, 0u);
    g_seen.answer = 0;
    EXPECT_FALSE(Call<BOOL (*)()>("Everything_IsDBLoaded")());
    EXPECT_EQ(g_seen.wParam, 401u);
    EXPECT_EQ(LastError(), 0u);

    g_seen.answer = 9;
    EXPECT_EQ(Call<DWORD (*)(LPCWSTR)>("Everything_IncRunCountFromFileNameW")(L"C:\\a b.txt"), 9u);
    EXPECT_EQ(g_seen.dwData, 24u);
    const std::uint8_t text[] = {'C', 0, ':', 0, '\\', 0, 'a', 0, ' ', 0, 'b', 0, '.', 0, 't', 0, 'x', 0, 't', 0, 0, 0};
    ASSERT_EQ(g_seen.bytes.size(), sizeof text);
    EXPECT_EQ(std::memcmp(g_seen.bytes.data(), text, sizeof text), 0);
}

TEST_F(SdkProtocol, WithoutAnEngineEverySendFailsWithCodeTwo) {
    DestroyWindow(m_engine);
    m_engine = nullptr;
    Call<void (*)(HWND)>("Everything_SetReplyWindow")(m_reply);
    EXPECT_FALSE(Call<BOOL (*)(BOOL)>("Everything_QueryW")(FALSE));
    EXPECT_EQ(LastError(), 2u);
    // The caller cleans up before it reads the error.
    Call<void (*)(HWND)>("Everything_SetReplyWindow")(nullptr);
    Call<void (*)()>("Everything_CleanUp")();
    EXPECT_EQ(LastError(), 2u);
    EXPECT_EQ(Call<DWORD (*)()>("Everything_GetMajorVersion")(), 0u);
    EXPECT_EQ(LastError(), 2u);
    EXPECT_EQ(Call<DWORD (*)()>("Everything_GetNumResults")(), 0u);
    EXPECT_EQ(LastError(), 7u);  // no query answered yet
    // Only the asynchronous form is offered.
    EXPECT_FALSE(Call<BOOL (*)(BOOL)>("Everything_QueryW")(TRUE));
    EXPECT_EQ(LastError(), 7u);
}

}  // namespace
