#include "base/paths.h"

#include "base/text_encoding.h"

namespace pinnacove {

std::string PathToUtf8(const std::filesystem::path& path) {
#ifdef _WIN32
    return WideToUtf8(path.native());
#else
    return path.native();
#endif
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(Utf8ToWide(utf8));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

std::string ErrorText(const std::error_code& error) {
    std::string text = error.message();
    // Windows system messages end with ".\r\n"; keep one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string OsErrorText(const std::error_code& error) {
    return ErrorText(error) + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace pinnacove
