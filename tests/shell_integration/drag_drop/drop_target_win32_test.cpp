// Under Wine: the installed OLE drop target, driven through its IDropTarget with data objects
// (a CF_HDROP object of our own, a text-only one, and the shell's own ID-list objects from
// IShellFolder::GetUIObjectOf), its events caught by an injected sink.
#include "shell_integration/drag_drop/drop_target_win32.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text_encoding.h"

namespace pinnacove::drag_drop {
namespace {

namespace fs = std::filesystem;

// A data object that offers fixed HGLOBAL formats and nothing else.
class FixedDataObject final : public IDataObject {
public:
    void Add(CLIPFORMAT format, std::string bytes) { m_formats.push_back({format, std::move(bytes)}); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }  // lives on the test's stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        ++getDataCalls;
        for (const auto& [id, bytes] : m_formats) {
            if (id != format->cfFormat || !(format->tymed & TYMED_HGLOBAL)) continue;
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
            GlobalUnlock(memory);
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = memory;
            medium->pUnkForRelease = nullptr;
            return S_OK;
        }
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        for (const auto& entry : m_formats) {
            if (entry.first == format->cfFormat) return S_OK;
        }
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    int getDataCalls = 0;

private:
    std::vector<std::pair<CLIPFORMAT, std::string>> m_formats;
    ULONG m_refs = 1;
};

std::string DropFiles(const std::vector<std::wstring>& paths) {
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::wstring list;
    for (const auto& path : paths) list += path + L'\0';
    list += L'\0';
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    bytes.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    return bytes;
}

std::string UnicodeText(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

struct Recorded {
    std::string event;
    nlohmann::json payload;
};

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

HWND CreatePlainWindow(HWND parent = nullptr) {
    static const ATOM atom = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = &PlainWindowProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"PinnacoveDropTestWindow";
        return RegisterClassW(&type);
    }();
    (void)atom;
    return CreateWindowExW(0, L"PinnacoveDropTestWindow", L"drop test", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, 0, 0,
                           200, 200, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = CreatePlainWindow();
        m_child = CreatePlainWindow(m_window);
        ASSERT_TRUE(m_window && m_child);
        auto installed = InstallDropTargets(m_window, [this](const std::string& event, const std::string& payload) {
            events.push_back({event, nlohmann::json::parse(payload)});
            return emitResult;
        });
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(*installed, 2U);
        target = InstalledDropTarget(m_window);
        ASSERT_TRUE(target);
    }
    void TearDown() override {
        target.Reset();
        ShutdownDropTargets();
        DestroyWindow(m_window);
    }

    DWORD Enter(IDataObject* data, DWORD allowed) {
        DWORD effect = allowed;
        EXPECT_EQ(target->DragEnter(data, 0, {10, 10}, &effect), S_OK);
        return effect;
    }
    DWORD Over(DWORD allowed) {
        DWORD effect = allowed;
        EXPECT_EQ(target->DragOver(0, {11, 11}, &effect), S_OK);
        return effect;
    }
    DWORD Drop(IDataObject* data, DWORD allowed) {
        DWORD effect = allowed;
        EXPECT_EQ(target->Drop(data, 0, {12, 12}, &effect), S_OK);
        return effect;
    }

    HWND m_window = nullptr;
    HWND m_child = nullptr;
    win32::ComPtr<IDropTarget> target;
    std::vector<Recorded> events;
    Status emitResult;
};

TEST_F(DropTargetTest, FileDropEntersThenDrops) {
    FixedDataObject data;
    data.Add(CF_HDROP, DropFiles({L"C:\\one.txt", L"C:\\Two.txt", L"c:\\ONE.txt"}));
    EXPECT_EQ(Enter(&data, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_COPY));
    const int readsAtEnter = data.getDataCalls;
    EXPECT_EQ(Over(DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(data.getDataCalls, readsAtEnter) << "DragOver must not read the data";
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].event, "pinnacove://native-file-drag");
    EXPECT_EQ(events[0].payload, nlohmann::json::parse(R"({"eventType":"enter",
        "items":[{"path":"C:\\one.txt"},{"path":"C:\\Two.txt"}],"paths":["C:\\one.txt","C:\\Two.txt"]})"));

    EXPECT_EQ(Drop(&data, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[1].payload["eventType"], "drop");
    EXPECT_EQ(events[1].payload["paths"], nlohmann::json::parse(R"(["C:\\one.txt","C:\\Two.txt"])"));
}

TEST_F(DropTargetTest, EnterThenLeaveWithEmptyLists) {
    FixedDataObject data;
    data.Add(CF_HDROP, DropFiles({L"C:\\one.txt"}));
    EXPECT_EQ(Enter(&data, DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[1].payload, nlohmann::json::parse(R"({"eventType":"leave","items":[],"paths":[]})"));
    // The drag is over: a stray drop now is refused quietly.
    EXPECT_EQ(Drop(&data, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(events.size(), 2U);
}

TEST_F(DropTargetTest, TextOnlyDragsEmitNothing) {
    FixedDataObject text;
    text.Add(CF_UNICODETEXT, UnicodeText(L"just some text"));
    EXPECT_EQ(Enter(&text, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Over(DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(Enter(&text, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Drop(&text, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(events.empty());
}

TEST_F(DropTargetTest, NoAllowedEffectIsNotAccepted) {
    FixedDataObject data;
    data.Add(CF_HDROP, DropFiles({L"C:\\one.txt"}));
    EXPECT_EQ(Enter(&data, DROPEFFECT_NONE), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_TRUE(events.empty());
}

TEST_F(DropTargetTest, DropFallsBackToTheItemsReadAtEnter) {
    FixedDataObject files;
    files.Add(CF_HDROP, DropFiles({L"C:\\entered.txt"}));
    FixedDataObject empty;
    Enter(&files, DROPEFFECT_COPY);
    EXPECT_EQ(Drop(&empty, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[1].payload["eventType"], "drop");
    EXPECT_EQ(events[1].payload["paths"], nlohmann::json::parse(R"(["C:\\entered.txt"])"));
}

TEST_F(DropTargetTest, LongPathsAreReadWhole) {
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L"\\" + std::wstring(40, L'b') + L".txt";
    FixedDataObject data;
    data.Add(CF_HDROP, DropFiles({longPath}));
    Enter(&data, DROPEFFECT_COPY);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].payload["paths"][0], WideToUtf8(longPath));
}

TEST_F(DropTargetTest, AFailedEmitStillAnswersWithTheEffect) {
    emitResult = Err("the page is gone");
    FixedDataObject data;
    data.Add(CF_HDROP, DropFiles({L"C:\\one.txt"}));
    EXPECT_EQ(Enter(&data, DROPEFFECT_LINK), static_cast<DWORD>(DROPEFFECT_LINK));
    EXPECT_EQ(Drop(&data, DROPEFFECT_LINK), static_cast<DWORD>(DROPEFFECT_LINK));
    EXPECT_EQ(events.size(), 2U);
}

TEST_F(DropTargetTest, AnswersOnlyItsOwnInterfaces) {
    win32::ComPtr<IUnknown> unknown;
    EXPECT_EQ(target->QueryInterface(IID_IUnknown, unknown.Out()), S_OK);
    win32::ComPtr<IDropTarget> again;
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, again.Out()), S_OK);
    win32::ComPtr<IDataObject> other;
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, other.Out()), E_NOINTERFACE);
    EXPECT_FALSE(other);
    // The child window has a target of its own.
    EXPECT_TRUE(InstalledDropTarget(m_child));
}

// The shell's own data object for one item, as Explorer would offer it.
win32::ComPtr<IDataObject> ShellDataObject(HWND owner, const std::wstring& parsingName) {
    win32::ComPtr<IDataObject> data;
    PIDLIST_ABSOLUTE raw = nullptr;
    if (FAILED(SHParseDisplayName(parsingName.c_str(), nullptr, &raw, 0, nullptr))) return data;
    const win32::UniqueCoTaskMem<PIDLIST_ABSOLUTE> list(raw);
    win32::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(list.Get(), IID_IShellFolder, parent.Out(), &child))) return data;
    (void)parent->GetUIObjectOf(owner, 1, &child, IID_IDataObject, nullptr, data.Out());
    return data;
}

TEST_F(DropTargetTest, ShellNamespaceItemGivesItsGuidAndName) {
    auto data = ShellDataObject(m_window, L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    ASSERT_TRUE(data) << "no data object for the computer folder";
    EXPECT_EQ(Enter(data.Get(), DROPEFFECT_LINK | DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(events.size(), 1U) << "the shell item was not read";
    // Wine's object also offers a CF_HDROP name under the Desktop for the folder; the shell
    // item comes first all the same.
    const auto& items = events[0].payload["items"];
    ASSERT_GE(items.size(), 1U) << items.dump();
    EXPECT_EQ(items[0]["path"], "::{20d04fe0-3aea-1069-a2d8-08002b30309d}");
    ASSERT_TRUE(items[0].contains("displayName"));
    EXPECT_FALSE(items[0]["displayName"].get<std::string>().empty());
    EXPECT_EQ(target->DragLeave(), S_OK);
}

TEST_F(DropTargetTest, ShellFileItemIsReadOnce) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const fs::path file = fs::path(temp) / (L"pinnacove-drop-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
    std::ofstream(file) << "x";
    auto data = ShellDataObject(m_window, file.wstring());
    ASSERT_TRUE(data);
    Enter(data.Get(), DROPEFFECT_COPY);
    std::error_code ignored;
    fs::remove(file, ignored);
    ASSERT_EQ(events.size(), 1U);
    const auto& items = events[0].payload["items"];
    ASSERT_EQ(items.size(), 1U) << items.dump();
    EXPECT_EQ(fs::path(Utf8ToWide(items[0]["path"].get<std::string>())).filename(), file.filename());
}

TEST(DropTargetInstall, ANewWindowRevokesTheOldOne) {
    const HWND first = CreatePlainWindow();
    const HWND second = CreatePlainWindow();
    ASSERT_TRUE(InstallDropTargets(first, {}));
    EXPECT_EQ(RevokeDragDrop(first), S_OK);  // registered: revoking works once
    ASSERT_TRUE(InstallDropTargets(first, {}));
    ASSERT_TRUE(InstallDropTargets(second, {}));
    EXPECT_EQ(RevokeDragDrop(first), DRAGDROP_E_NOTREGISTERED);
    EXPECT_FALSE(InstalledDropTarget(first));
    EXPECT_TRUE(InstalledDropTarget(second));
    ShutdownDropTargets();
    EXPECT_EQ(RevokeDragDrop(second), DRAGDROP_E_NOTREGISTERED);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(DropTargetInstall, NoRegisteredWindowIsAnError) {
    const HWND gone = CreatePlainWindow();
    DestroyWindow(gone);
    auto installed = InstallDropTargets(gone, {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "No WebView drag-drop target was found");
    ShutdownDropTargets();
}

}  // namespace
}  // namespace pinnacove::drag_drop
