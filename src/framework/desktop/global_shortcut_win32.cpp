#include <windows.h>

#include <utility>

#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "base/win32/window_class.h"
#include "framework/desktop/global_shortcut.h"

namespace pinnacove::framework {
namespace {

constexpr wchar_t kHotKeyWindowClass[] = L"PinnacoveGlobalShortcuts";
constexpr UINT_PTR kReleaseTimer = 1;
// Short enough that activation on release feels immediate; the timer runs only while a
// shortcut is held, so it costs nothing the rest of the time.
constexpr UINT kReleasePollMs = 15;

// Owns the message-only window that receives WM_HOTKEY for the registered shortcuts and the
// timer that polls for their release. Created on, and used only from, the main thread.
//
// Release detection polls GetAsyncKeyState on a timer instead of a low-level keyboard hook:
// the poll runs only while a shortcut is held, sees the key state whichever window has the
// focus, and works the same under Wine (SendInput updates the asynchronous key state). A
// WH_KEYBOARD_LL hook would see every keystroke of the session, is silently removed by
// Windows when the main thread is busy for longer than LowLevelHooksTimeout, and would then
// miss the release for good.
class Win32HotKeyHost final : public HotKeyHost {
public:
    explicit Win32HotKeyHost(HotKeySink& sink) : m_sink(sink), m_thread(GetCurrentThreadId()) {}

    ~Win32HotKeyHost() override {
        // Hot keys die with their window; the timer too.
        if (m_window) SetWindowLongPtrW(m_window.Get(), GWLP_USERDATA, 0);
    }

    Status Create() {
        if (!win32::EnsureWindowClass(kHotKeyWindowClass, &Win32HotKeyHost::WindowProc)) {
            return Err("Failed to register the hot-key window class: " + win32::SystemErrorText(GetLastError()));
        }
        HWND window = CreateWindowExW(0, kHotKeyWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        if (!window) return Err("Failed to create the hot-key window: " + win32::SystemErrorText(GetLastError()));
        m_window.Reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return {};
    }

    Status Register(int id, const Shortcut& shortcut) override {
        if (GetCurrentThreadId() != m_thread) return Err("hot keys can only be changed on the main thread");
        const UINT key = VirtualKeyOf(shortcut.key);
        if (key == 0) return Err("Windows has no virtual-key code for " + std::string(KeyCodeName(shortcut.key)));
        UINT modifiers = MOD_NOREPEAT;
        if (shortcut.Has(ShortcutModifier::Shift)) modifiers |= MOD_SHIFT;
        if (shortcut.Has(ShortcutModifier::Control)) modifiers |= MOD_CONTROL;
        if (shortcut.Has(ShortcutModifier::Alt)) modifiers |= MOD_ALT;
        if (shortcut.Has(ShortcutModifier::Super)) modifiers |= MOD_WIN;
        if (!RegisterHotKey(m_window.Get(), id, modifiers, key)) return Err(win32::SystemErrorText(GetLastError()));
        return {};
    }

    Status Unregister(int id) override {
        if (GetCurrentThreadId() != m_thread) return Err("hot keys can only be changed on the main thread");
        if (!UnregisterHotKey(m_window.Get(), id)) return Err(win32::SystemErrorText(GetLastError()));
        return {};
    }

    bool IsKeyDown(KeyCode key) const override {
        const UINT virtualKey = VirtualKeyOf(key);
        return virtualKey != 0 && (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
    }

    void WatchReleases(bool on) override {
        if (on) {
            SetTimer(m_window.Get(), kReleaseTimer, kReleasePollMs, nullptr);
        } else {
            KillTimer(m_window.Get(), kReleaseTimer);
        }
    }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Win32HotKeyHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == WM_HOTKEY) {
            self->m_sink.OnHotKey(static_cast<int>(wp));
            return 0;
        }
        if (self && msg == WM_TIMER && wp == kReleaseTimer) {
            self->m_sink.OnReleasePoll();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    HotKeySink& m_sink;
    DWORD m_thread;
    win32::UniqueHwnd m_window;
};

// Keys outside the numbered ranges. MediaPause has none: keyboards send play/pause.
constexpr std::pair<KeyCode, UINT> kVirtualKeys[] = {
    {KeyCode::Backquote, VK_OEM_3},
    {KeyCode::Backslash, VK_OEM_5},
    {KeyCode::BracketLeft, VK_OEM_4},
    {KeyCode::BracketRight, VK_OEM_6},
    {KeyCode::Comma, VK_OEM_COMMA},
    {KeyCode::Equal, VK_OEM_PLUS},
    {KeyCode::Minus, VK_OEM_MINUS},
    {KeyCode::Period, VK_OEM_PERIOD},
    {KeyCode::Quote, VK_OEM_7},
    {KeyCode::Semicolon, VK_OEM_1},
    {KeyCode::Slash, VK_OEM_2},
    {KeyCode::Backspace, VK_BACK},
    {KeyCode::CapsLock, VK_CAPITAL},
    {KeyCode::Enter, VK_RETURN},
    {KeyCode::Space, VK_SPACE},
    {KeyCode::Tab, VK_TAB},
    {KeyCode::Delete, VK_DELETE},
    {KeyCode::End, VK_END},
    {KeyCode::Home, VK_HOME},
    {KeyCode::Insert, VK_INSERT},
    {KeyCode::PageDown, VK_NEXT},
    {KeyCode::PageUp, VK_PRIOR},
    {KeyCode::PrintScreen, VK_SNAPSHOT},
    {KeyCode::ScrollLock, VK_SCROLL},
    {KeyCode::NumLock, VK_NUMLOCK},
    {KeyCode::Escape, VK_ESCAPE},
    {KeyCode::ArrowUp, VK_UP},
    {KeyCode::ArrowDown, VK_DOWN},
    {KeyCode::ArrowLeft, VK_LEFT},
    {KeyCode::ArrowRight, VK_RIGHT},
    {KeyCode::Pause, VK_PAUSE},
    {KeyCode::NumpadAdd, VK_ADD},
    {KeyCode::NumpadDecimal, VK_DECIMAL},
    {KeyCode::NumpadDivide, VK_DIVIDE},
    // Windows tells the two Enter keys apart only by the extended-key flag, which hot keys
    // do not see: this one also fires on the main Enter key.
    {KeyCode::NumpadEnter, VK_RETURN},
    {KeyCode::NumpadEqual, VK_OEM_NEC_EQUAL},
    {KeyCode::NumpadMultiply, VK_MULTIPLY},
    {KeyCode::NumpadSubtract, VK_SUBTRACT},
    {KeyCode::AudioVolumeUp, VK_VOLUME_UP},
    {KeyCode::AudioVolumeDown, VK_VOLUME_DOWN},
    {KeyCode::AudioVolumeMute, VK_VOLUME_MUTE},
    {KeyCode::MediaPlay, VK_PLAY},
    {KeyCode::MediaPlayPause, VK_MEDIA_PLAY_PAUSE},
    {KeyCode::MediaStop, VK_MEDIA_STOP},
    {KeyCode::MediaTrackNext, VK_MEDIA_NEXT_TRACK},
    {KeyCode::MediaTrackPrevious, VK_MEDIA_PREV_TRACK},
};

}  // namespace

unsigned VirtualKeyOf(KeyCode key) {
    const int index = static_cast<int>(key);
    if (key >= KeyCode::KeyA && key <= KeyCode::KeyZ) return 'A' + (index - static_cast<int>(KeyCode::KeyA));
    if (key >= KeyCode::Digit0 && key <= KeyCode::Digit9) return '0' + (index - static_cast<int>(KeyCode::Digit0));
    if (key >= KeyCode::F1 && key <= KeyCode::F24) return VK_F1 + (index - static_cast<int>(KeyCode::F1));
    if (key >= KeyCode::Numpad0 && key <= KeyCode::Numpad9) {
        return VK_NUMPAD0 + (index - static_cast<int>(KeyCode::Numpad0));
    }
    for (const auto& [named, virtualKey] : kVirtualKeys) {
        if (named == key) return virtualKey;
    }
    return 0;
}

Result<std::unique_ptr<HotKeyHost>> CreateWin32HotKeyHost(HotKeySink& sink) {
    auto host = std::make_unique<Win32HotKeyHost>(sink);
    if (auto created = host->Create(); !created) return std::move(created).takeError();
    return std::unique_ptr<HotKeyHost>(std::move(host));
}

}  // namespace pinnacove::framework
