// Win32 files: a folder made with CreateDirectoryW (fails when the name exists), a file made
// with CREATE_NEW and no sharing while it is written, then held through a read handle that
// shares reading only (no writing, no deleting) until the installer has started from it.
#include <windows.h>

#include "base/random.h"
#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "updater/service/installer_platform.h"

namespace pinnacove::updater {
namespace {

std::string LastError() {
    return win32::SystemErrorText(GetLastError());
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring QuoteArgument(const std::wstring& argument) {
    // Backslashes alone need no quoting, as the parser takes them literally unless a quote
    // follows. An empty argument must be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    // Backslashes are counted and written only once the next character is known, because their
    // number depends on it: before a quote each one is doubled and one more escapes the quote, so
    // one backslash and a quote become three backslashes and a quote.
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

class Win32Download final : public InstallerDownload {
public:
    Win32Download(std::wstring folder, std::wstring file, win32::UniqueHandle handle)
        : m_folder(std::move(folder)), m_file(std::move(file)), m_handle(std::move(handle)) {}
    ~Win32Download() override {
        // The handle has to be closed before the deletion: neither share mode it is opened with
        // allows deleting, so DeleteFileW would fail while it is open.
        m_handle = {};
        if (m_launched) return;
        DeleteFileW(m_file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }

    Status Write(std::string_view bytes) override {
        if (m_held) return Err("the installer file is already held");
        while (!bytes.empty()) {
            // WriteFile takes a 32-bit count, so each piece is capped at 1 MiB; 2.5 MiB go out as
            // 1, 1 and 0.5 MiB.
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            DWORD written = 0;
            if (!WriteFile(m_handle.Get(), bytes.data(), piece, &written, nullptr))
                return Err("cannot write the installer file: " + LastError());
            bytes.remove_prefix(written);
        }
        return {};
    }

    Status Hold() override {
        if (!FlushFileBuffers(m_handle.Get())) return Err("cannot flush the installer file: " + LastError());
        // The writing handle shares nothing, so the reopening below would fail while it is still
        // open.
        m_handle = {};
        m_handle = win32::AdoptFileHandle(CreateFileW(m_file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!m_handle) return Err("cannot hold the installer file: " + LastError());
        m_held = true;
        return {};
    }

    Status ReadHeld(const std::function<void(std::string_view)>& onBytes) override {
        if (!m_held) return Err("the installer file is not held");
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(m_handle.Get(), start, nullptr, FILE_BEGIN))
            return Err("cannot read the installer file: " + LastError());
        std::string buffer(1 << 16, '\0');
        while (true) {
            DWORD got = 0;
            if (!ReadFile(m_handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
                return Err("cannot read the installer file: " + LastError());
            if (got == 0) return {};
            // Only the first got bytes belong to this read, and the next one overwrites them, so
            // onBytes must not keep the view.
            onBytes(std::string_view(buffer.data(), got));
        }
    }

    Status Launch(const std::vector<std::string>& arguments) override {
        if (!m_held) return Err("the installer file is not held");
        // The path comes first, quoted as well, because the started program reads the first item
        // of the command line as its own name.
        std::wstring commandLine = QuoteArgument(m_file);
        for (const std::string& argument : arguments) commandLine += L" " + QuoteArgument(Utf8ToWide(argument));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, hence the mutable data(). The path is
        // also given as the application name, so Windows does not have to work out from the
        // command line where the program's name ends.
        if (!CreateProcessW(m_file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return Err("cannot start the installer: " + LastError());
        // Both handles are the caller's to close; closing them does not end the installer, and
        // nothing here waits for it.
        win32::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
        m_launched = true;
        return {};
    }

    std::string PathText() const override { return WideToUtf8(m_file); }

private:
    std::wstring m_folder, m_file;
    win32::UniqueHandle m_handle;
    bool m_held = false, m_launched = false;
};

class Win32Platform final : public InstallerPlatform {
public:
    Result<std::unique_ptr<InstallerDownload>> CreateDownload(const std::string& fileName) override {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        // On success the length leaves out the terminator; a value above MAX_PATH is the size a
        // larger buffer would need.
        if (length == 0 || length > MAX_PATH) return Err("cannot find the temporary folder: " + LastError());
        auto name = RandomHex(16);
        if (!name) return std::move(name).takeError();
        // GetTempPathW ends the path with a backslash, so the folder name follows directly.
        const std::wstring folder = std::wstring(temp, length) + L"pinnacove-update-" + Utf8ToWide(*name);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) return Err("cannot create the download folder: " + LastError());
        const std::wstring file = folder + L"\\" + Utf8ToWide(fileName);
        auto handle = win32::AdoptFileHandle(
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) {
            // Read before RemoveDirectoryW, which may replace the thread's last error.
            const std::string cause = LastError();
            RemoveDirectoryW(folder.c_str());
            return Err("cannot create the installer file: " + cause);
        }
        return std::unique_ptr<InstallerDownload>(std::make_unique<Win32Download>(folder, file, std::move(handle)));
    }
};

}  // namespace

// The launcher is ignored here, as Win32Download starts the installer itself.
std::shared_ptr<InstallerPlatform> CreateSystemInstallerPlatform(PortableLauncher) {
    return std::make_shared<Win32Platform>();
}

}  // namespace pinnacove::updater
