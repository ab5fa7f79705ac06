#include "base/random.h"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#endif

namespace pinnacove {

Status FillRandom(void* buffer, std::size_t size) {
#ifdef _WIN32
    const NTSTATUS status = BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status != 0) return Err("Failed to generate random bytes: NTSTATUS " + std::to_string(status));
#else
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Err(std::string("Failed to generate random bytes: ") + std::strerror(errno));
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
#endif
    return {};
}

Result<std::string> RandomHex(std::size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    if (auto filled = FillRandom(bytes.data(), bytes.size()); !filled) return std::move(filled).takeError();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(byteCount * 2);
    for (unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

}  // namespace pinnacove
