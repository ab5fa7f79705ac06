#pragma once
// Move-only owners of the Win32 handles used by the desktop services (kernel objects, icons,
// menus, windows), each released exactly once by its owner, plus the system-error wording.
// Windows only. A window owner must be destroyed on the thread that created the window.
#include <windows.h>

#include <string>
#include <utility>

namespace pinnacove::framework::win32 {

// Owns one handle of kind T and releases it through Traits::Close when reset, replaced or
// destroyed; moving hands the handle over and leaves the source empty. Not thread-safe: the
// owner uses it from one thread at a time (for windows, the thread that created them).
template <class T, class Traits>
class UniqueOwner {
public:
    UniqueOwner() = default;
    explicit UniqueOwner(T value) : m_value(value) {}
    ~UniqueOwner() { Reset(); }
    UniqueOwner(UniqueOwner&& other) noexcept : m_value(std::exchange(other.m_value, Traits::Empty())) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_value, Traits::Empty()));
        return *this;
    }
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;

    T Get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return m_value != Traits::Empty(); }
    T Release() noexcept { return std::exchange(m_value, Traits::Empty()); }
    void Reset(T value = Traits::Empty()) noexcept {
        if (m_value != Traits::Empty()) Traits::Close(m_value);
        m_value = value;
    }

private:
    T m_value = Traits::Empty();
};

struct KernelHandleTraits {
    static HANDLE Empty() { return nullptr; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct IconTraits {
    static HICON Empty() { return nullptr; }
    static void Close(HICON h) { DestroyIcon(h); }
};
struct MenuTraits {
    static HMENU Empty() { return nullptr; }
    static void Close(HMENU h) { DestroyMenu(h); }
};
struct WindowTraits {
    static HWND Empty() { return nullptr; }
    static void Close(HWND h) { DestroyWindow(h); }
};

// A kernel object that is "none" when null (mutexes, events, processes, threads).
using UniqueHandle = UniqueOwner<HANDLE, KernelHandleTraits>;
// An icon this program created or copied (never a shared system icon from LoadIcon).
using IconHandle = UniqueOwner<HICON, IconTraits>;
using MenuHandle = UniqueOwner<HMENU, MenuTraits>;
using WindowHandle = UniqueOwner<HWND, WindowTraits>;

// "<system message> (os error <code>)", in English words where the system provides them.
std::string SystemErrorText(DWORD code);

// Registers a window class of this module once; a class that already exists counts as done.
bool EnsureWindowClass(const wchar_t* className, WNDPROC procedure, UINT style = 0);

}  // namespace pinnacove::framework::win32
