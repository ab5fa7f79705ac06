#include <windows.h>

#include <dpapi.h>

#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "framework/plugins/secret_seal.h"

namespace pinnacove::framework {
namespace {

// The data protection API in the current user's scope: only a process of the same Windows
// user (on this machine, or roaming with the user's profile) can unseal what it sealed.
class DpapiSealer final : public SecretSealer {
public:
    Result<std::string> Seal(std::string_view clear) const override {
        if (clear.size() > kMaxSecretBytes) return Err("the text is too long to seal");
        DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"Pinnacove", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            return Err("CryptProtectData failed: " + win32::SystemErrorText(GetLastError()));
        }
        const win32::UniqueLocal<BYTE*> owned(out.pbData);
        return std::string(reinterpret_cast<const char*>(out.pbData), out.cbData);
    }

    Result<std::string> Unseal(std::string_view sealed) const override {
        // Sealed blobs of a short secret stay far below this; a larger one is not ours.
        if (sealed.size() > 16 * kMaxSecretBytes) return Err("the sealed text is too long");
        DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            return Err("CryptUnprotectData failed: " + win32::SystemErrorText(GetLastError()));
        }
        const win32::UniqueLocal<BYTE*> owned(out.pbData);
        std::string clear(reinterpret_cast<const char*>(out.pbData), out.cbData);
        // The clear copy in the system's buffer is wiped before it goes back.
        SecureZeroMemory(out.pbData, out.cbData);
        return clear;
    }
};

}  // namespace

std::shared_ptr<const SecretSealer> CreateUserSecretSealer() {
    return std::make_shared<DpapiSealer>();
}

}  // namespace pinnacove::framework
