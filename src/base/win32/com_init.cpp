#include "base/win32/com_init.h"

#include "base/win32/system_error.h"

namespace pinnacove::win32 {

std::string ScopedComInit::ErrorText() const {
    if (Initialized()) return {};
    return "Failed to initialize COM: " + ComCause(m_result);
}

void JoinComApartmentForThread() noexcept {
    const HRESULT ignored = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)ignored;
}

}  // namespace pinnacove::win32
