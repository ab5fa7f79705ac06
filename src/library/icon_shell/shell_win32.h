#pragma once
// Win32 helpers shared by the shell icon and shortcut code: owners of icon and bitmap
// handles, joining a COM apartment for the rest of the thread's life, and the cause text of
// a failed COM call.
#include <objbase.h>
#include <windows.h>

#include <string>

#include "framework/window/win32_handles.h"

namespace pinnacove::icons::win32 {

struct IconTraits {
    static void Close(HICON icon) noexcept { DestroyIcon(icon); }
};
using OwnedIcon = framework::UniqueHandle<HICON, IconTraits>;
using OwnedBitmap = framework::UniqueHandle<HBITMAP, framework::GdiObjectTraits>;
using framework::ComRef;
using framework::OwnedScreenDc;

// Every shell and COM operation calls this first. The result is ignored on purpose: a thread
// already in either apartment kind goes on, and the apartment is never left, because the
// blocking-pool threads that run these calls are reused by the next call.
inline void EnterComApartment() noexcept {
    const HRESULT ignored = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)ignored;
}

// "<system message> (0x8007000E)", or only the code when the system has no message.
std::string ComCause(HRESULT result);

}  // namespace pinnacove::icons::win32
