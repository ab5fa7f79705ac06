// For the end-to-end tests under Wine: drags one file onto the shown launchpad window of another
// process through OLE, as the file manager would. The pointer is put on the window's middle, the
// shell's own data object of the file goes to DoDragDrop, and a drop source that ignores the
// mouse buttons (nobody holds one) lets the drag run a few rounds of the tracker before it drops
// (or, with --leave, cancels). Prints the outcome; exit code 0 when the drag ended as asked with
// the effect the target chose, 1 otherwise, 2 when no launchpad window was shown, 3 when the
// file gives no data object.
#include <windows.h>

#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>

namespace {

// Rounds of the drag tracker before the drop source ends the drag: the first round already
// enters the window under the pointer, the later ones are DragOver calls.
constexpr int kRounds = 6;

class DropSource final : public IDropSource {
public:
    explicit DropSource(bool drop) : m_drop(drop) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *out = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }  // lives on wmain's stack

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD) override {
        if (escapePressed) return DRAGDROP_S_CANCEL;
        if (++m_rounds < kRounds) return S_OK;
        return m_drop ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    bool m_drop;
    int m_rounds = 0;
    ULONG m_refs = 1;
};

// Polls for at most 20 s: the launchpad may still be on its way to the screen.
HWND WaitForLaunchpad() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        HWND window = FindWindowW(L"PinnacoveWindow", L"Pinnacove");
        if (window && IsWindowVisible(window)) return window;
        Sleep(100);
    }
    return nullptr;
}

// The shell's data object of one file (CF_HDROP and the shell ID list, as Explorer offers).
IDataObject* FileDataObject(const wchar_t* path) {
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(SHParseDisplayName(path, nullptr, &item, 0, nullptr))) return nullptr;
    IShellFolder* parent = nullptr;
    PCUITEMID_CHILD child = nullptr;
    IDataObject* data = nullptr;
    if (SUCCEEDED(SHBindToParent(item, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child))) {
        parent->GetUIObjectOf(nullptr, 1, &child, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
        parent->Release();
    }
    CoTaskMemFree(item);
    return data;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: file_drag_helper <path> [--leave]\n", stderr);
        return 1;
    }
    const bool drop = !(argc > 2 && std::wcscmp(argv[2], L"--leave") == 0);
    HWND launchpad = WaitForLaunchpad();
    if (!launchpad) {
        std::fputs("no launchpad window is shown\n", stderr);
        return 2;
    }
    RECT frame{};
    GetWindowRect(launchpad, &frame);
    SetCursorPos((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);

    if (FAILED(OleInitialize(nullptr))) return 1;
    int code = 3;
    if (IDataObject* data = FileDataObject(argv[1])) {
        DropSource source(drop);
        DWORD effect = DROPEFFECT_NONE;
        const HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
        std::printf("DoDragDrop 0x%08lx effect %lu\n", static_cast<unsigned long>(hr), effect);
        const bool ended = drop ? hr == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE : hr == DRAGDROP_S_CANCEL;
        code = ended ? 0 : 1;
        data->Release();
    }
    OleUninitialize();
    return code;
}
