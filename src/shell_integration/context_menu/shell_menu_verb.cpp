#include "shell_integration/context_menu/shell_menu_verb.h"

#include "base/unicode.h"

namespace pinnacove::context_menu {

std::string ParseFailureText(std::string_view path, std::string_view error) {
    return std::string(kParsePrefix) + std::string(path) + "`：" + std::string(error);
}

std::string DecodeVerbBuffer(std::string_view buffer) {
    const auto end = buffer.find('\0');
    const std::string_view bytes = buffer.substr(0, end);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) unicode::AppendUtf8(text, unicode::DecodeUtf8(bytes, pos));
    return std::string(unicode::TrimWhiteSpace(text));
}

bool IsRenameVerb(std::string_view verb) noexcept {
    return verb.size() == 6 && unicode::EqualsIgnoreAsciiCase(verb, "rename");
}

}  // namespace pinnacove::context_menu
