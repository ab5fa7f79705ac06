#include "support/minisign_fixture.h"

#include <sodium.h>

#include <cstring>
#include <span>
#include <stdexcept>

#include "library/image_data/base64.h"

namespace pinnacove::testing {

std::string Base64(std::string_view bytes) {
    return icons::image_data::EncodeBase64(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

MinisignKey::MinisignKey() {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    crypto_sign_keypair(m_public.data(), m_secret.data());
    randombytes_buf(m_keyId.data(), m_keyId.size());
}

std::string MinisignKey::PublicKeyFile() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(m_keyId.data()), m_keyId.size());
    raw.append(reinterpret_cast<const char*>(m_public.data()), m_public.size());
    return "untrusted comment: minisign public key\n" + Base64(raw) + "\n";
}

std::string MinisignKey::PublicKeyConfig() const {
    return Base64(PublicKeyFile());
}

std::string MinisignKey::SignatureFile(std::string_view bytes, bool prehashed,
                                       const std::string& trustedComment) const {
    unsigned char signature[crypto_sign_BYTES];
    if (prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           nullptr, 0);
        crypto_sign_detached(signature, nullptr, digest, sizeof digest, m_secret.data());
    } else {
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             m_secret.data());
    }
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(m_keyId.data()), m_keyId.size());
    line.append(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string comment(reinterpret_cast<const char*>(signature), sizeof signature);
    comment += trustedComment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(comment.data()), comment.size(),
                         m_secret.data());
    return "untrusted comment: signature from minisign secret key\n" + Base64(line) +
           "\ntrusted comment: " + trustedComment + "\n" +
           Base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
}

std::string MinisignKey::Signature(std::string_view bytes, bool prehashed) const {
    return Base64(SignatureFile(bytes, prehashed));
}

}  // namespace pinnacove::testing
