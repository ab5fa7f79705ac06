#include "framework/plugins/secret_seal.h"

#include <utility>

#include "framework/warning.h"

namespace pinnacove::framework {
using nlohmann::json;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string ToHex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 0x0f]);
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

Result<std::string> FromHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) return Err("the sealed text has an odd or empty length");
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return Err("the sealed text holds a character that is no lower-case hex digit");
        out.push_back(static_cast<char>(high << 4 | low));
    }
    return out;
}

#ifndef _WIN32
class UnavailableSealer final : public SecretSealer {
public:
    Result<std::string> Seal(std::string_view) const override {
        return Err("sealing secrets needs the Windows data protection API");
    }
    Result<std::string> Unseal(std::string_view) const override {
        return Err("sealing secrets needs the Windows data protection API");
    }
};
#endif

}  // namespace

#ifndef _WIN32
std::shared_ptr<const SecretSealer> CreateUserSecretSealer() {
    return std::make_shared<UnavailableSealer>();
}
#endif

SecretMembers::SecretMembers(std::shared_ptr<const SecretSealer> sealer, std::vector<SecretMember> members)
    : m_sealer(std::move(sealer)), m_members(std::move(members)) {}

std::vector<std::string_view> SecretMembers::MembersOf(std::string_view store) const {
    std::vector<std::string_view> names;
    for (const auto& rule : m_members) {
        if (rule.store == store) names.emplace_back(rule.member);
    }
    return names;
}

bool SecretMembers::Covers(std::string_view store) const {
    return !MembersOf(store).empty();
}

Result<json> SecretMembers::Seal(std::string_view store, json value) const {
    if (!value.is_object()) return value;
    for (std::string_view name : MembersOf(store)) {
        const auto found = value.find(name);
        if (found == value.end() || !found->is_string()) continue;
        const auto& clear = found->get_ref<const std::string&>();
        if (clear.empty()) continue;
        if (clear.size() > kMaxSecretBytes) {
            return Err("Failed to protect `" + std::string(name) + "`: longer than " + std::to_string(kMaxSecretBytes) +
                       " bytes");
        }
        auto sealed = m_sealer->Seal(clear);
        if (!sealed) return Err("Failed to protect `" + std::string(name) + "`: " + sealed.error());
        *found = std::string(kSealedTextPrefix) + ToHex(*sealed);
    }
    return value;
}

json SecretMembers::Unseal(std::string_view store, json value) const {
    if (!value.is_object()) return value;
    for (std::string_view name : MembersOf(store)) {
        const auto found = value.find(name);
        if (found == value.end() || !found->is_string()) continue;
        std::string_view text = found->get_ref<const std::string&>();
        if (!text.starts_with(kSealedTextPrefix)) continue;
        text.remove_prefix(kSealedTextPrefix.size());
        auto bytes = FromHex(text);
        auto clear = bytes ? m_sealer->Unseal(*bytes) : Result<std::string>(Err(bytes.error()));
        if (!clear) {
            Warn("unprotect `" + std::string(name) + "` of store `" + std::string(store) + "`", clear.error());
            *found = "";
            continue;
        }
        *found = std::move(*clear);
    }
    return value;
}

bool SecretMembers::HoldsClearSecret(std::string_view store, const json& value) const {
    if (!value.is_object()) return false;
    for (std::string_view name : MembersOf(store)) {
        const auto found = value.find(name);
        if (found == value.end() || !found->is_string()) continue;
        const auto& text = found->get_ref<const std::string&>();
        if (!text.empty() && !std::string_view(text).starts_with(kSealedTextPrefix)) return true;
    }
    return false;
}

}  // namespace pinnacove::framework
