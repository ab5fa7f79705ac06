#include "shell_integration/drag_drop/drop_target_win32.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "base/fatal.h"
#include "base/text_encoding.h"
#include "base/unicode.h"

namespace pinnacove::drag_drop {

namespace {

using records::NativeFileDragEventType;
using records::NativeFileDragItem;

// The item's name of one kind; nothing when there is none, it is not valid UTF-16 or it is
// blank (a name that is not blank is returned untrimmed).
std::optional<std::string> ShellItemDisplayName(IShellItem* item, SIGDN kind) {
    PWSTR raw = nullptr;
    const HRESULT result = item->GetDisplayName(kind, &raw);
    const win32::UniqueCoTaskMem<PWSTR> name(raw);
    if (FAILED(result) || !name) return std::nullopt;
    const std::wstring_view text(name.Get());
    if (!IsValidUtf16(text)) return std::nullopt;
    std::string utf8 = WideToUtf8(text);
    if (unicode::TrimWhiteSpace(utf8).empty()) return std::nullopt;
    return utf8;
}

std::vector<NativeFileDragItem> ReadShellItems(IDataObject* data) {
    std::vector<NativeFileDragItem> items;
    win32::ComPtr<IShellItemArray> array;
    if (FAILED(SHCreateShellItemArrayFromDataObject(data, IID_IShellItemArray, array.Out())) || !array) return items;
    DWORD count = 0;
    if (FAILED(array->GetCount(&count))) return items;
    for (DWORD i = 0; i < count; ++i) {
        win32::ComPtr<IShellItem> item;
        if (FAILED(array->GetItemAt(i, item.OutTyped())) || !item) continue;
        auto dragItem = ShellItemToDragItem(ShellItemDisplayName(item.Get(), SIGDN_DESKTOPABSOLUTEPARSING),
                                            ShellItemDisplayName(item.Get(), SIGDN_FILESYSPATH),
                                            ShellItemDisplayName(item.Get(), SIGDN_NORMALDISPLAY));
        if (dragItem) items.push_back(std::move(*dragItem));
    }
    return items;
}

// Releases the medium on every way out.
class StorageMedium {
public:
    STGMEDIUM medium{};
    StorageMedium() = default;
    StorageMedium(const StorageMedium&) = delete;
    StorageMedium& operator=(const StorageMedium&) = delete;
    ~StorageMedium() { ReleaseStgMedium(&medium); }
};

std::vector<NativeFileDragItem> ReadDroppedFiles(IDataObject* data) {
    std::vector<NativeFileDragItem> items;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    StorageMedium storage;
    if (FAILED(data->GetData(&format, &storage.medium))) return items;
    if (storage.medium.tymed != TYMED_HGLOBAL || !storage.medium.hGlobal) return items;
    const auto drop = static_cast<HDROP>(storage.medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Sized from the length the system reports: a path may be longer than MAX_PATH.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
        name.resize(std::min(copied, length));
        items.push_back({WideToUtf8(name), std::nullopt});
    }
    return items;
}

void Emit(const DragEventSink& sink, NativeFileDragEventType type, const std::vector<NativeFileDragItem>& items) {
    if (!sink) return;
    if (auto sent = sink(kNativeFileDragEvent, NativeFileDragPayloadJson(type, items)); !sent) {
        std::fprintf(stderr, "Failed to emit native file drag event: %s\n", sent.error().c_str());
        std::fflush(stderr);
    }
}

// Owns nothing but its fields; the remembered items live from an accepted DragEnter to the
// end of that drag. OLE calls it only on the thread that registered it.
class NativeDropTarget final : public IDropTarget {
public:
    NativeDropTarget(HWND window, DragEventSink sink, win32::ComPtr<IDropTargetHelper> helper)
        : m_window(window), m_sink(std::move(sink)), m_helper(std::move(helper)) {}
    NativeDropTarget(const NativeDropTarget&) = delete;
    NativeDropTarget& operator=(const NativeDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        if (!data) {
            m_items.clear();
            SetEffect(effect, DROPEFFECT_NONE);
            return S_OK;
        }
        auto items = ReadDropData(data);
        DWORD chosen = DROPEFFECT_NONE;
        if (!items) {
            m_accepted = false;
            m_items.clear();
        } else {
            chosen = ChooseDropEffect(effect ? *effect : DROPEFFECT_NONE);
            m_accepted = chosen != DROPEFFECT_NONE;
            m_items = *items;
        }
        SetEffect(effect, chosen);
        if (m_accepted) {
            if (m_helper) {
                POINT at{point.x, point.y};
                (void)m_helper->DragEnter(m_window, data, &at, chosen);
            }
            Emit(m_sink, NativeFileDragEventType::kEnter, m_items);
        }
        return S_OK;
    }

    // Called for every pointer move: reads no data and emits nothing.
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        const DWORD chosen = m_accepted ? ChooseDropEffect(effect ? *effect : DROPEFFECT_NONE) : DROPEFFECT_NONE;
        SetEffect(effect, chosen);
        if (m_accepted && m_helper) {
            POINT at{point.x, point.y};
            (void)m_helper->DragOver(&at, chosen);
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override {
        if (m_accepted) {
            m_accepted = false;
            if (m_helper) (void)m_helper->DragLeave();
            Emit(m_sink, NativeFileDragEventType::kLeave, {});
        }
        m_items.clear();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        if (!m_accepted) {
            SetEffect(effect, DROPEFFECT_NONE);
            m_items.clear();
            return S_OK;
        }
        const DWORD chosen = ChooseDropEffect(effect ? *effect : DROPEFFECT_NONE);
        SetEffect(effect, chosen);
        m_accepted = false;
        if (chosen == DROPEFFECT_NONE || !data) {
            m_items.clear();
            return S_OK;
        }
        // Read again: some sources hand out more at drop time; else the items seen at enter.
        std::vector<NativeFileDragItem> items;
        if (auto read = ReadDropData(data)) {
            items = std::move(*read);
        } else {
            items = m_items;
        }
        m_items.clear();
        if (m_helper) {
            POINT at{point.x, point.y};
            (void)m_helper->Drop(data, &at, chosen);
        }
        Emit(m_sink, NativeFileDragEventType::kDrop, items);
        return S_OK;
    }

private:
    ~NativeDropTarget() = default;

    static void SetEffect(DWORD* effect, DWORD value) {
        if (effect) *effect = value;
    }

    std::atomic<ULONG> m_refs{1};
    HWND m_window;
    DragEventSink m_sink;
    win32::ComPtr<IDropTargetHelper> m_helper;
    std::vector<NativeFileDragItem> m_items;
    bool m_accepted = false;
};

struct Registration {
    HWND window;
    win32::ComPtr<IDropTarget> target;
};

struct Installation {
    std::vector<Registration> registrations;
    const DragEventSink* sink;
};

// The latest installation, also when it is empty. Installing, revoking and the shutdown all run
// on the main thread. Plain statics, not thread-locals: as thread-locals, a program whose
// start-up ended early (the set-up tests under Wine) crashed with a call to address 0.
std::vector<Registration> g_registered;
// True once OleInitialize succeeded on the main thread; ShutdownDropTargets balances it.
bool g_oleInitialized = false;

void EnsureOleInitialized() {
    if (g_oleInitialized) return;
    const HRESULT result = OleInitialize(nullptr);
    // S_FALSE: OLE was already initialised here; that still takes one OleUninitialize.
    if (result == S_OK || result == S_FALSE) g_oleInitialized = true;
}

BOOL RegisterDropTarget(Installation& installation, HWND window) {
    for (const Registration& registration : installation.registrations) {
        if (registration.window == window) return TRUE;
    }
    win32::ComPtr<IDropTargetHelper> helper;
    // Without the helper drops still work, only without the shell's drag image.
    if (FAILED(
            CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper, helper.Out())))
        helper.Reset();
    win32::ComPtr<IDropTarget> target;
    *target.OutTyped() = new NativeDropTarget(window, *installation.sink, std::move(helper));
    // A target that another component registered on the window gives way.
    (void)RevokeDragDrop(window);
    if (FAILED(RegisterDragDrop(window, target.Get()))) return TRUE;
    installation.registrations.push_back({window, std::move(target)});
    return TRUE;
}

BOOL CALLBACK RegisterChild(HWND child, LPARAM context) {
    return RegisterDropTarget(*reinterpret_cast<Installation*>(context), child);
}

void StoreDropTargets(std::vector<Registration> registrations) {
    // The replaced list's targets are released here; their windows are not revoked.
    std::vector<Registration> previous = std::exchange(g_registered, std::move(registrations));
}

}  // namespace

std::optional<std::vector<NativeFileDragItem>> ReadDropData(IDataObject* data) {
    if (!data) return std::nullopt;
    auto items = MergeDropItems(ReadShellItems(data), ReadDroppedFiles(data));
    if (items.empty()) return std::nullopt;
    return items;
}

void RevokeDropTargets() {
    std::vector<Registration> previous = std::exchange(g_registered, {});
    for (const Registration& registration : previous) (void)RevokeDragDrop(registration.window);
}

Result<std::size_t> InstallDropTargets(HWND mainWindow, DragEventSink sink) {
    EnsureOleInitialized();
    RevokeDropTargets();
    Installation installation{{}, &sink};
    RegisterDropTarget(installation, mainWindow);
    // Every descendant that exists now; an embedded web-view runtime would put its own
    // windows here, and those would otherwise take the drop.
    EnumChildWindows(mainWindow, &RegisterChild, reinterpret_cast<LPARAM>(&installation));
    const std::size_t count = installation.registrations.size();
    StoreDropTargets(std::move(installation.registrations));
    if (count == 0) return Err("No WebView drag-drop target was found");
    return count;
}

Status InstallMainWindowDropTargets(framework::WindowManager& windows, const std::string& label, DragEventSink sink) {
    auto handle = windows.NativeHandle(label);
    if (!handle) return Err("Failed to resolve main window handle: " + handle.error());
    const auto window = static_cast<HWND>(*handle);
    if (!window || !IsWindow(window))
        return Err("Failed to resolve main window handle: the window has no Win32 window handle");
    auto installed = InstallDropTargets(window, std::move(sink));
    if (!installed) return std::move(installed).takeError();
    return {};
}

void ShutdownDropTargets() {
    RevokeDropTargets();
    if (g_oleInitialized) {
        g_oleInitialized = false;
        OleUninitialize();
    }
}

win32::ComPtr<IDropTarget> InstalledDropTarget(HWND window) {
    win32::ComPtr<IDropTarget> found;
    for (const Registration& registration : g_registered) {
        if (registration.window == window) {
            registration.target->AddRef();
            *found.OutTyped() = registration.target.Get();
        }
    }
    return found;
}

}  // namespace pinnacove::drag_drop
