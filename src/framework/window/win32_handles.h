#pragma once
// Small move-only owners of Win32 handles and COM objects, one owner per handle, each
// releasing it when dropped. Window and COM owners belong to the thread that made them.
#include <objbase.h>
#include <windows.h>

#include <utility>

namespace pinnacove::framework {

template <class Handle, class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, Handle{})) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.m_handle, Handle{}));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Handle Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != Handle{}; }
    Handle Release() noexcept { return std::exchange(m_handle, Handle{}); }
    void Reset(Handle handle = Handle{}) noexcept {
        if (Handle old = std::exchange(m_handle, handle); old != Handle{})
            Traits::Close(old);
    }

private:
    Handle m_handle{};
};

struct WindowTraits {
    static void Close(HWND window) noexcept { DestroyWindow(window); }
};
struct GdiObjectTraits {
    static void Close(HGDIOBJ object) noexcept { DeleteObject(object); }
};
struct ScreenDcTraits {
    static void Close(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
};

using OwnedWindow = UniqueHandle<HWND, WindowTraits>;
using OwnedGdiObject = UniqueHandle<HGDIOBJ, GdiObjectTraits>;
using OwnedScreenDc = UniqueHandle<HDC, ScreenDcTraits>;

// One reference to a COM object.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(ComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }

    Interface* Get() const noexcept { return m_object; }
    Interface* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    // For the out-parameter of CoCreateInstance and QueryInterface.
    void** Out() noexcept {
        Reset();
        return reinterpret_cast<void**>(&m_object);
    }
    void Reset() noexcept {
        if (Interface* object = std::exchange(m_object, nullptr))
            object->Release();
    }

private:
    Interface* m_object = nullptr;
};

// The calling thread's membership of a single-threaded COM apartment, joined when made and
// left when dropped (only if joining succeeded: a thread already in a multi-threaded
// apartment stays there).
class ComApartment {
public:
    ComApartment() noexcept : m_joined(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (m_joined)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool Joined() const noexcept { return m_joined; }

private:
    bool m_joined;
};

}  // namespace pinnacove::framework
