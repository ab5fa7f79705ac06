#pragma once
// Joining a COM apartment. Windows only.
#include <windows.h>

#include <objbase.h>

#include <string>

namespace pinnacove::win32 {

// The calling thread's membership of a COM apartment for the owner's lifetime. It keeps the
// HRESULT of CoInitializeEx and uninitialises only after S_OK or S_FALSE: undoing a failed
// call (RPC_E_CHANGED_MODE, a thread already in the other kind of apartment) would tear COM
// down under whoever initialised the thread first.
class ScopedComInit {
public:
    explicit ScopedComInit(DWORD model = COINIT_APARTMENTTHREADED) noexcept
        : m_result(CoInitializeEx(nullptr, model)) {}
    ~ScopedComInit() {
        if (Initialized()) CoUninitialize();
    }
    ScopedComInit(const ScopedComInit&) = delete;
    ScopedComInit& operator=(const ScopedComInit&) = delete;

    HRESULT Result() const noexcept { return m_result; }
    bool Initialized() const noexcept { return m_result == S_OK || m_result == S_FALSE; }
    // The thread already lives in an apartment of the other kind; COM still works there.
    bool ChangedMode() const noexcept { return m_result == RPC_E_CHANGED_MODE; }
    // Empty after S_OK or S_FALSE; otherwise what went wrong, RPC_E_CHANGED_MODE included.
    std::string ErrorText() const;

private:
    HRESULT m_result;
};

// For the blocking pool's threads: joins a single-threaded apartment for the rest of the
// thread's life. The result is ignored on purpose: a thread already in either apartment kind
// goes on, and the apartment is never left, because the pool's threads are reused by the next
// shell or COM call. Call it first in every job that uses the shell or COM.
void JoinComApartmentForThread() noexcept;

}  // namespace pinnacove::win32
