#pragma once
// The owners of every Win32 handle and COM object this program holds: one UniqueResource per
// handle kind and one ComPtr. Windows only. A window owner must be dropped on the thread that
// created the window; a ComPtr on a thread of the object's apartment.
#include <windows.h>

#include <objbase.h>

#include <utility>

#include "base/unique_resource.h"

namespace pinnacove::win32 {

namespace close {
inline void KernelHandle(HANDLE handle) noexcept {
    CloseHandle(handle);
}
inline void Icon(HICON icon) noexcept {
    DestroyIcon(icon);
}
inline void Menu(HMENU menu) noexcept {
    DestroyMenu(menu);
}
inline void RegistryKey(HKEY key) noexcept {
    RegCloseKey(key);
}
inline void Window(HWND window) noexcept {
    DestroyWindow(window);
}
inline void ScreenDc(HDC dc) noexcept {
    ReleaseDC(nullptr, dc);
}
inline void GdiObject(HGDIOBJ object) noexcept {
    DeleteObject(object);
}
inline void Bitmap(HBITMAP bitmap) noexcept {
    DeleteObject(bitmap);
}
inline void FindSearch(HANDLE search) noexcept {
    FindClose(search);
}
inline void Module(HMODULE module) noexcept {
    FreeLibrary(module);
}
template <class P>
void LocalMemory(P memory) noexcept {
    LocalFree(reinterpret_cast<HLOCAL>(memory));
}
template <class P>
void CoTaskMemory(P memory) noexcept {
    CoTaskMemFree(memory);
}
}  // namespace close

// A kernel object that is "none" when null (mutexes, events, processes, threads, files).
using UniqueHandle = UniqueResource<HANDLE, &close::KernelHandle>;
// An icon this program created or copied (never a shared system icon from LoadIcon).
using UniqueHIcon = UniqueResource<HICON, &close::Icon>;
using UniqueHMenu = UniqueResource<HMENU, &close::Menu>;
using UniqueHKey = UniqueResource<HKEY, &close::RegistryKey>;
using UniqueHwnd = UniqueResource<HWND, &close::Window>;
// A device context of the whole screen, from GetDC(nullptr).
using UniqueScreenDc = UniqueResource<HDC, &close::ScreenDc>;
using UniqueGdiObject = UniqueResource<HGDIOBJ, &close::GdiObject>;
using UniqueHBitmap = UniqueResource<HBITMAP, &close::Bitmap>;
// A directory search from FindFirstFileExW.
using UniqueFindHandle = UniqueResource<HANDLE, &close::FindSearch>;
// A library this program loaded with LoadLibrary.
using UniqueHModule = UniqueResource<HMODULE, &close::Module>;
// Memory the system allocated for us with LocalAlloc (FormatMessage, CommandLineToArgvW).
template <class P>
using UniqueLocal = UniqueResource<P, &close::LocalMemory<P>>;
// Memory the shell allocated for us with CoTaskMemAlloc (known folder paths, dialog results).
template <class P>
using UniqueCoTaskMem = UniqueResource<P, &close::CoTaskMemory<P>>;

// Destroys the window now, for callers that must know whether the system did; the owner lets
// go of it only then.
inline bool DestroyNow(UniqueHwnd& window) noexcept {
    if (!window) return true;
    if (!DestroyWindow(window.Get())) return false;
    (void)window.Release();
    return true;
}

// CreateFileW answers INVALID_HANDLE_VALUE, not null, when it fails.
inline UniqueHandle AdoptFileHandle(HANDLE file) noexcept {
    return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// FindFirstFileExW answers INVALID_HANDLE_VALUE, not null, when it fails.
inline UniqueFindHandle AdoptFindHandle(HANDLE search) noexcept {
    return UniqueFindHandle(search == INVALID_HANDLE_VALUE ? nullptr : search);
}

// One reference to a COM object.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }

    Interface* Get() const noexcept { return m_object; }
    Interface* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    // For the out-parameter of CoCreateInstance and QueryInterface.
    void** Out() noexcept {
        Reset();
        return reinterpret_cast<void**>(&m_object);
    }
    // For out-parameters typed as the interface itself (Interface**).
    Interface** OutTyped() noexcept {
        Reset();
        return &m_object;
    }
    void Reset() noexcept {
        if (Interface* object = std::exchange(m_object, nullptr)) object->Release();
    }

private:
    Interface* m_object = nullptr;
};

}  // namespace pinnacove::win32
