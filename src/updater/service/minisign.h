#pragma once
// Minisign signatures of downloads, verified with libsodium.
//
// A public key file is an "untrusted comment: ..." line and one base64 line of 42 bytes:
// "Ed", the 8-byte key id and the 32-byte Ed25519 key. A signature file is four lines:
// "untrusted comment: ...", base64 of 74 bytes ("Ed" or "ED", the key id, the 64-byte
// signature), "trusted comment: <text>", and base64 of the 64-byte global signature over
// the signature followed by the trusted comment's text. "Ed" signs the file's bytes, "ED" the
// BLAKE2b-512 hash of them. Every base64 text is read strictly.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::updater {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId keyId{};
    std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm { kLegacy /* "Ed" */, kPrehashed /* "ED" */ };

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::kPrehashed;
    MinisignKeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};
};

// `configured` is trimmed first; it is the base64 text of a public key file, or the key's own
// base64 line.
Result<MinisignPublicKey> ParseMinisignPublicKey(std::string_view configured);

// The base64 text of a signature file, as a release manifest carries it.
Result<MinisignSignature> ParseMinisignSignature(std::string_view base64Text);
// The signature file's own text.
Result<MinisignSignature> ParseMinisignSignatureFile(std::string_view fileText);

// Verifies one file given in pieces. Begin refuses a signature made by another key; Finish
// checks the signature over the bytes, then the global signature over the trusted comment.
class MinisignVerifier {
public:
    static Result<MinisignVerifier> Begin(const MinisignPublicKey& key, const MinisignSignature& signature);
    MinisignVerifier(MinisignVerifier&&) noexcept;
    MinisignVerifier& operator=(MinisignVerifier&&) noexcept;
    ~MinisignVerifier();

    void Update(std::string_view bytes);
    Status Finish();

private:
    struct State;
    explicit MinisignVerifier(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// The whole check of bytes held in memory.
Status VerifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view bytes);

}  // namespace pinnacove::updater
