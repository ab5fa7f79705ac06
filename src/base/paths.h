#pragma once
// Path and text conversions that never throw on odd names.
#include <filesystem>
#include <string>
#include <string_view>

namespace pinnacove {

// UTF-8 form of a path, for messages, SQLite and JSON.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// "<message>" of an error code, as the operating system words it.
std::string ErrorText(const std::error_code& error);

// ErrorText followed by " (os error <code>)", the form of a file or system failure's cause.
std::string OsErrorText(const std::error_code& error);

}  // namespace pinnacove
