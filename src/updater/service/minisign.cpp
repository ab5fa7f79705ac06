/*
 * Parses minisign public keys and signature files and checks a file's bytes against them with
 * libsodium. The parsers check each decoded length before copying fixed offsets into the key and
 * signature structs. A verifier is then started with Begin, fed through Update in file order and
 * ended once with Finish. The algorithm named in the signature decides whether Update hashes the
 * bytes or collects them, and Finish follows the same choice. A file passes only when both the
 * signature over its bytes and the one over the trusted comment match.
 */
#include "updater/service/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/unicode.h"
#include "library/image_data/base64.h"

namespace pinnacove::updater {
namespace {

using icons::image_data::DecodeBase64Strict;

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: what follows it is the exact text the global signature
// covers, so one space more or less would make the check fail.
constexpr std::string_view kTrusted = "trusted comment: ";

bool SodiumReady() {
    // sodium_init returns 0 at first, 1 when it has already run and -1 on failure. The static runs
    // it once, even with several threads, and keeps the outcome.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The lines are views into `text`, which has to outlive them. A final newline adds no empty line:
// "a\nb\n" gives a and b, while "a\n\n" gives a and an empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Reads N bytes without a check of its own; callers compare the decoded length first.
template <std::size_t N>
void CopyInto(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
    std::memcpy(out.data(), from, N);
}

Result<MinisignPublicKey> KeyFromLine(std::string_view line) {
    auto bytes = DecodeBase64Strict(line);
    if (!bytes) return Err("the public key is not valid base64: " + bytes.error());
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2
    // and 10 below.
    if (bytes->size() != 42) return Err("the public key has the wrong length");
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return Err("the public key is not an Ed25519 minisign key");
    MinisignPublicKey key;
    CopyInto(key.keyId, bytes->data() + 2);
    CopyInto(key.key, bytes->data() + 10);
    return key;
}

}  // namespace

Result<MinisignPublicKey> ParseMinisignPublicKey(std::string_view configured) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(configured);
    if (trimmed.empty()) return Err("the public key is empty");
    auto decoded = DecodeBase64Strict(trimmed);
    if (!decoded) return Err("the public key is not valid base64: " + decoded.error());
    if (decoded->size() == 42) return KeyFromLine(trimmed);
    // A named copy, because the views in `lines` point into it.
    const std::string text(decoded->begin(), decoded->end());
    const auto lines = Lines(text);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
        return Err("the public key is not a minisign public key file");
    return KeyFromLine(unicode::TrimWhiteSpace(lines[1]));
}

Result<MinisignSignature> ParseMinisignSignature(std::string_view base64Text) {
    if (base64Text.empty()) return Err("the signature is empty");
    auto decoded = DecodeBase64Strict(base64Text);
    if (!decoded) return Err("the signature is not valid base64: " + decoded.error());
    return ParseMinisignSignatureFile(std::string(decoded->begin(), decoded->end()));
}

Result<MinisignSignature> ParseMinisignSignatureFile(std::string_view fileText) {
    const auto lines = Lines(fileText);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return Err("the signature is not a minisign signature file");
    // Empty lines after the fourth are tolerated; anything else there is refused.
    for (std::size_t i = 4; i < lines.size(); ++i) {
        if (!lines[i].empty()) return Err("the signature file has extra lines");
    }
    auto signature = DecodeBase64Strict(lines[1]);
    if (!signature) return Err("the signature line is not valid base64: " + signature.error());
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    if (signature->size() != 74) return Err("the signature line has the wrong length");
    MinisignSignature out;
    const std::uint8_t a = (*signature)[0], b = (*signature)[1];
    // The two algorithms differ only in the case of the second letter.
    if (a == 'E' && b == 'd') {
        out.algorithm = MinisignAlgorithm::kLegacy;
    } else if (a == 'E' && b == 'D') {
        out.algorithm = MinisignAlgorithm::kPrehashed;
    } else {
        return Err("unsupported signature algorithm");
    }
    CopyInto(out.keyId, signature->data() + 2);
    CopyInto(out.signature, signature->data() + 10);
    out.trustedComment = std::string(lines[2].substr(kTrusted.size()));
    auto global = DecodeBase64Strict(lines[3]);
    if (!global) return Err("the global signature is not valid base64: " + global.error());
    if (global->size() != 64) return Err("the global signature has the wrong length");
    CopyInto(out.globalSignature, global->data());
    return out;
}

// Only one of `hash` and `bytes` is used, depending on the algorithm. For "Ed" the whole file
// gathers in memory until Finish, because the signature covers the bytes themselves and not a
// hash.
struct MinisignVerifier::State {
    MinisignPublicKey key;
    MinisignSignature signature;
    crypto_generichash_state hash;  // "ED"
    std::string bytes;              // "Ed" signs the bytes themselves
};

// The special members are defined here because unique_ptr needs the complete State to destroy it.
// A moved-from verifier has no state, so Update and Finish must not be called on it.
MinisignVerifier::MinisignVerifier(std::unique_ptr<State> state) : m_state(std::move(state)) {}
MinisignVerifier::MinisignVerifier(MinisignVerifier&&) noexcept = default;
MinisignVerifier& MinisignVerifier::operator=(MinisignVerifier&&) noexcept = default;
MinisignVerifier::~MinisignVerifier() = default;

Result<MinisignVerifier> MinisignVerifier::Begin(const MinisignPublicKey& key, const MinisignSignature& signature) {
    if (!SodiumReady()) return Err("the signature library could not start");
    // The key id is only a label that gives a clear error early; the proof is the signature check
    // in Finish.
    if (key.keyId != signature.keyId) return Err("the signature was made with another key");
    auto state = std::make_unique<State>();
    state->key = key;
    state->signature = signature;
    // The null key of length 0 selects the unkeyed hash. The output length must equal the digest
    // size used in Finish, 64 bytes.
    if (signature.algorithm == MinisignAlgorithm::kPrehashed)
        crypto_generichash_init(&state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    return MinisignVerifier(std::move(state));
}

// The pieces may be cut anywhere, since only their joined order counts: ab then c gives the same
// result as abc.
void MinisignVerifier::Update(std::string_view bytes) {
    if (m_state->signature.algorithm == MinisignAlgorithm::kPrehashed) {
        crypto_generichash_update(&m_state->hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    } else {
        m_state->bytes.append(bytes);
    }
}

Status MinisignVerifier::Finish() {
    const MinisignSignature& signature = m_state->signature;
    const unsigned char* publicKey = m_state->key.key.data();
    int verified = -1;
    if (signature.algorithm == MinisignAlgorithm::kPrehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        // This ends the hash state, so neither Update nor a second Finish may follow.
        crypto_generichash_final(&m_state->hash, digest, sizeof digest);
        verified = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest, publicKey);
    } else {
        verified = crypto_sign_verify_detached(signature.signature.data(),
                                               reinterpret_cast<const unsigned char*>(m_state->bytes.data()),
                                               m_state->bytes.size(), publicKey);
    }
    if (verified != 0) return Err("the signature does not match the file");
    // The global signature covers the 64 raw signature bytes followed by the comment text, which
    // ties the comment to this signature. The first check does not cover the comment at all.
    std::string signedComment(signature.signature.begin(), signature.signature.end());
    signedComment += signature.trustedComment;
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(signedComment.data()), signedComment.size(),
                                    publicKey) != 0)
        return Err("the signature's trusted comment does not match its global signature");
    return {};
}

Status VerifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view bytes) {
    auto verifier = MinisignVerifier::Begin(key, signature);
    if (!verifier) return std::move(verifier).takeError();
    verifier->Update(bytes);
    return verifier->Finish();
}

}  // namespace pinnacove::updater
