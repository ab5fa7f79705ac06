#pragma once
// Secrets that pages keep in a store (the assistant's API key): pages write and read them in
// clear, while the store itself (its memory, its file and its change events) holds only the
// sealed form. Sealing is bound to the current Windows user (CryptProtectData without
// machine scope); other systems have no such key, and their sealer refuses.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::framework {

// Seals and unseals bytes. Failure texts name the cause, never the secret.
class SecretSealer {
public:
    virtual ~SecretSealer() = default;
    virtual Result<std::string> Seal(std::string_view clear) const = 0;
    virtual Result<std::string> Unseal(std::string_view sealed) const = 0;
};

// The data protection API on Windows; elsewhere a sealer whose every call fails.
std::shared_ptr<const SecretSealer> CreateUserSecretSealer();

// How a sealed text is written in a store: this prefix and the sealed bytes in lower-case hex.
inline constexpr std::string_view kSealedTextPrefix = "dpapi:";

// Longest secret that is sealed; a longer text is refused (no API key comes near it).
inline constexpr std::size_t kMaxSecretBytes = 16 * 1024;

// One member of the object values of one store that holds a secret text ("api_key" of every
// key of "aiConfig.json").
struct SecretMember {
    std::string store;
    std::string member;
};

// Applies the members' rule to values on their way into and out of a store.
class SecretMembers {
public:
    SecretMembers(std::shared_ptr<const SecretSealer> sealer, std::vector<SecretMember> members);

    bool Covers(std::string_view store) const;
    // The value as the store keeps it: each covered member that holds a non-empty text is
    // sealed (pages always write clear texts; an empty text stays empty). Fails when a secret
    // cannot be sealed, naming the member only.
    Result<nlohmann::json> Seal(std::string_view store, nlohmann::json value) const;
    // The value as pages read it: each covered member that holds a sealed text is unsealed; one
    // that cannot be unsealed (another user's file, a damaged text) reads as an empty text, with
    // a warning. Other texts pass unchanged.
    nlohmann::json Unseal(std::string_view store, nlohmann::json value) const;
    // Whether a covered member of the value still holds a clear, non-empty text (a file written
    // before secrets were sealed, or edited by hand).
    bool HoldsClearSecret(std::string_view store, const nlohmann::json& value) const;

private:
    std::vector<std::string_view> MembersOf(std::string_view store) const;

    std::shared_ptr<const SecretSealer> m_sealer;
    std::vector<SecretMember> m_members;
};

}  // namespace pinnacove::framework
