#pragma once
// Minisign keys and signatures made at test time with libsodium, in the file formats the
// minisign tool writes; no secret key is ever stored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pinnacove::testing {

class MinisignKey {
public:
    MinisignKey();  // a fresh key pair with a random key id

    // The base64 text of the public key file, as the updater's settings carry it.
    std::string PublicKeyConfig() const;
    // The public key file's own text.
    std::string PublicKeyFile() const;

    // A signature file's text: "ED" (prehashed) or "Ed" (legacy) over `bytes`.
    std::string SignatureFile(std::string_view bytes, bool prehashed = true,
                              const std::string& trustedComment = "timestamp:1767225600\tfile:setup.exe") const;
    // The base64 text of SignatureFile, as a release manifest carries it.
    std::string Signature(std::string_view bytes, bool prehashed = true) const;

    const std::array<std::uint8_t, 8>& KeyId() const { return m_keyId; }

private:
    std::array<std::uint8_t, 8> m_keyId{};
    std::array<std::uint8_t, 32> m_public{};
    std::array<std::uint8_t, 64> m_secret{};
};

std::string Base64(std::string_view bytes);

}  // namespace pinnacove::testing
