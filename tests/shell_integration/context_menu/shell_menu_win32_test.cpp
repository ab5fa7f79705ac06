// Under Wine: the shell context menu with a host that records what the launchpad was asked to
// do and a tracker that picks an entry by its verb, so no person needs to be at the keyboard.
#include "shell_integration/context_menu/shell_menu_win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "shell_integration/context_menu/shell_menu_verb.h"

namespace pinnacove::context_menu {
namespace {

namespace fs = std::filesystem;

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

HWND CreateOwnerWindow() {
    static const ATOM atom = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = &PlainWindowProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"PinnacoveMenuTestWindow";
        return RegisterClassW(&type);
    }();
    (void)atom;
    return CreateWindowExW(0, L"PinnacoveMenuTestWindow", L"menu owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

class RecordingHost final : public ShellMenuHost {
public:
    explicit RecordingHost(HWND window) : m_window(window) {}
    Result<HWND> MainWindow() override {
        if (missing) return Err(std::string(kNoMainWindowText));
        return m_window;
    }
    void SetAlwaysOnTop(bool enabled) override { alwaysOnTop.push_back(enabled); }
    void ReapplyWindowFlags() override { ++reapplied; }
    void HideLaunchpad() override { ++hidden; }

    bool missing = false;
    std::vector<bool> alwaysOnTop;
    int reapplied = 0;
    int hidden = 0;

private:
    HWND m_window;
};

// Finds the entry whose verb is `verb` (submenus included) and chooses it; an empty verb
// closes the menu without a choice. `during` runs while the menu is "open".
class VerbTracker final : public ShellMenuTracker {
public:
    explicit VerbTracker(std::string verb) : m_verb(std::move(verb)) {}
    Result<POINT> CursorPosition() override { return POINT{20, 30}; }
    UINT Track(HMENU menu, HWND owner, POINT, IContextMenu* contextMenu) override {
        if (during) during(menu, owner);
        if (m_verb.empty()) return 0;
        return Find(menu, contextMenu);
    }

    std::function<void(HMENU, HWND)> during;
    std::vector<std::string> seenVerbs;

private:
    UINT Find(HMENU menu, IContextMenu* contextMenu) {
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                if (UINT found = Find(sub, contextMenu)) return found;
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            if (id == 0 || id == static_cast<UINT>(-1)) continue;
            char buffer[kVerbBufferSize] = {};
            if (FAILED(contextMenu->GetCommandString(id - 1, GCS_VERBA, nullptr, buffer, sizeof(buffer)))) continue;
            seenVerbs.emplace_back(buffer);
            if (m_verb == buffer) return id;
        }
        return 0;
    }
    std::string m_verb;
};

// A context menu that offers IContextMenu3 and records the owner-draw messages it is given.
class FakeContextMenu3 final : public IContextMenu3 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IContextMenu) || IsEqualIID(iid, IID_IContextMenu2) ||
            IsEqualIID(iid, IID_IContextMenu3)) {
            *out = static_cast<IContextMenu3*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack

    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) override {
        queryFlags = flags;
        InsertMenuW(menu, index, MF_BYPOSITION | MF_STRING, first, L"Fake entry");
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
    }
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override {
        const auto* ex = reinterpret_cast<CMINVOKECOMMANDINFOEX*>(info);
        invokedSize = ex->cbSize;
        invokedMask = ex->fMask;
        invokedVerb = reinterpret_cast<UINT_PTR>(ex->lpVerbW);
        invokedAt = ex->ptInvoke;
        return invokeResult;
    }
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR offset, UINT type, UINT*, CHAR* name, UINT size) override {
        if (offset != 0 || type != GCS_VERBA || !verb) return E_INVALIDARG;
        lstrcpynA(name, verb, static_cast<int>(size));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleMenuMsg(UINT message, WPARAM, LPARAM) override {
        messages.push_back(message);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleMenuMsg2(UINT message, WPARAM, LPARAM, LRESULT* result) override {
        messages.push_back(message);
        if (result) *result = 0;
        return S_OK;
    }

    ULONG refs = 1;
    UINT queryFlags = 0;
    const char* verb = "fakeverb";
    HRESULT invokeResult = S_OK;
    DWORD invokedSize = 0;
    DWORD invokedMask = 0;
    UINT_PTR invokedVerb = 0xFFFF;
    POINT invokedAt{};
    std::vector<UINT> messages;
};

class ShellMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateOwnerWindow();
        ASSERT_TRUE(window);
        originalProc = GetWindowLongPtrW(window, GWLP_WNDPROC);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        file = fs::path(temp) / (L"pinnacove-menu-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
        std::ofstream(file) << "menu test";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(file, ignored);
        DestroyWindow(window);
    }
    std::string FilePath() const { return WideToUtf8(file.wstring()); }

    HWND window = nullptr;
    LONG_PTR originalProc = 0;
    fs::path file;
};

TEST_F(ShellMenuTest, RenameIsAnsweredAndNotRun) {
    RecordingHost host(window);
    VerbTracker tracker("rename");
    auto result = RunShellContextMenu(host, tracker, FilePath());
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(result->has_value()) << "no rename entry among the verbs the menu offered";
    EXPECT_EQ(**result, "rename");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(host.reapplied, 1);
    EXPECT_EQ(host.hidden, 0);
    EXPECT_EQ(host.alwaysOnTop, std::vector<bool>{false});
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), originalProc);
}

TEST_F(ShellMenuTest, CopyRunsAndHidesTheLaunchpad) {
    RecordingHost host(window);
    VerbTracker tracker("copy");
    auto result = RunShellContextMenu(host, tracker, FilePath());
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(result->has_value()) << "no copy entry among the verbs the menu offered";
    EXPECT_EQ(**result, "copy");
    EXPECT_EQ(host.hidden, 1);
    EXPECT_EQ(host.reapplied, 0);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ShellMenuTest, NoChoiceAnswersNothingAndKeepsTheLaunchpad) {
    RecordingHost host(window);
    VerbTracker tracker("");
    auto result = RunShellContextMenu(host, tracker, FilePath());
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(host.reapplied, 1);
    EXPECT_EQ(host.hidden, 0);
}

TEST_F(ShellMenuTest, PathFailuresUseTheTableTexts) {
    RecordingHost host(window);
    VerbTracker tracker("");
    auto blank = RunShellContextMenu(host, tracker, " \t ");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), kEmptyPathText);

    const std::string missing = "C:\\pinnacove\\no such folder\\missing.txt";
    auto unparsable = RunShellContextMenu(host, tracker, missing);
    ASSERT_FALSE(unparsable);
    EXPECT_EQ(unparsable.error().rfind("Windows Shell 无法解析目标路径 `" + missing + "`：", 0), 0U)
        << unparsable.error();

    host.missing = true;
    auto noWindow = RunShellContextMenu(host, tracker, FilePath());
    ASSERT_FALSE(noWindow);
    EXPECT_EQ(noWindow.error(), kNoMainWindowText);
    // Failures before the menu leave the window's settings alone.
    EXPECT_EQ(host.reapplied, 0);
    EXPECT_TRUE(host.alwaysOnTop.empty());
}

TEST_F(ShellMenuTest, OwnerDrawMessagesReachContextMenu3) {
    const win32::ScopedComInit apartment;
    RecordingHost host(window);
    FakeContextMenu3 fake;
    VerbTracker tracker("fakeverb");
    tracker.during = [&](HMENU menu, HWND owner) {
        EXPECT_NE(GetWindowLongPtrW(owner, GWLP_WNDPROC), originalProc);
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_MENU;
        SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_MENU;
        SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        SendMessageW(owner, WM_MENUCHAR, 0, reinterpret_cast<LPARAM>(menu));
        SendMessageW(owner, WM_NULL, 0, 0);  // not forwarded
    };
    auto result = ShowContextMenu(host, tracker, window, &fake);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, std::optional<std::string>("fakeverb"));
    EXPECT_EQ(fake.messages, (std::vector<UINT>{WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM, WM_MENUCHAR}));
    EXPECT_EQ(fake.queryFlags, static_cast<UINT>(CMF_CANRENAME));
    EXPECT_EQ(fake.invokedSize, 104U);
    EXPECT_EQ(fake.invokedMask, static_cast<DWORD>(CMIC_MASK_UNICODE | CMIC_MASK_PTINVOKE));
    EXPECT_EQ(fake.invokedVerb, 0U);
    EXPECT_EQ(fake.invokedAt.x, 20);
    EXPECT_EQ(fake.invokedAt.y, 30);
    EXPECT_EQ(host.hidden, 1);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), originalProc);
    EXPECT_EQ(fake.refs, 1U) << "the menu's references were not all released";
}

TEST_F(ShellMenuTest, ASecondMenuWhileOneIsOpenIsRefused) {
    RecordingHost host(window);
    FakeContextMenu3 first;
    FakeContextMenu3 second;
    VerbTracker tracker("");
    std::optional<Result<std::optional<std::string>>> nested;
    LONG_PTR procDuringFirst = 0;
    tracker.during = [&](HMENU, HWND owner) {
        procDuringFirst = GetWindowLongPtrW(owner, GWLP_WNDPROC);
        RecordingHost nestedHost(owner);
        VerbTracker nestedTracker("fakeverb");
        nested = ShowContextMenu(nestedHost, nestedTracker, owner, &second);
        EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_WNDPROC), procDuringFirst) << "the second menu changed the window";
        EXPECT_EQ(nestedHost.hidden + nestedHost.reapplied, 0);
    };
    auto result = ShowContextMenu(host, tracker, window, &first);
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(nested.has_value());
    ASSERT_FALSE(*nested);
    EXPECT_EQ(nested->error(), kAlreadyOpenText);
    EXPECT_EQ(second.invokedSize, 0U);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), originalProc);
    EXPECT_EQ(second.refs, 1U);
}

TEST_F(ShellMenuTest, AFailedCommandReappliesTheFlags) {
    RecordingHost host(window);
    FakeContextMenu3 fake;
    fake.invokeResult = E_FAIL;
    fake.verb = nullptr;  // a verb that cannot be read: the command still runs
    // Choose the one entry directly: its verb cannot be read.
    class FirstEntry final : public ShellMenuTracker {
    public:
        Result<POINT> CursorPosition() override { return POINT{1, 2}; }
        UINT Track(HMENU, HWND, POINT, IContextMenu*) override { return 1; }
    } firstEntry;
    auto result = ShowContextMenu(host, firstEntry, window, &fake);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().rfind(std::string(kInvokePrefix), 0), 0U) << result.error();
    EXPECT_EQ(fake.invokedSize, 104U);
    EXPECT_EQ(host.reapplied, 1);
    EXPECT_EQ(host.hidden, 0);

    fake.invokeResult = S_OK;
    auto ran = ShowContextMenu(host, firstEntry, window, &fake);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, std::optional<std::string>(""));
    EXPECT_EQ(host.hidden, 1);
}

}  // namespace
}  // namespace pinnacove::context_menu
