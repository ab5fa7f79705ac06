#include "base/process.h"

#include <fstream>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#else
#include <unistd.h>
#endif

#include "base/paths.h"

namespace pinnacove {

Result<std::filesystem::path> ExecutablePath() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return Err(ErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) return Err("the executable path is too long");
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Err(ErrorText(ec));
    return path;
#endif
}

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
#ifdef _WIN32
    int count = 0;
    const win32::UniqueLocal<LPWSTR*> argv{CommandLineToArgvW(GetCommandLineW(), &count)};
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(argv.Get()[i]));
#else
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    bool first = true;
    while (std::getline(file, argument, '\0')) {
        if (!first) arguments.push_back(argument);
        first = false;
    }
#endif
    return arguments;
}

}  // namespace pinnacove
