#pragma once
// Test support (Windows): one stand-in engine run. Copies the built Everything.exe into a fresh
// folder beside a fixture (the format is at the top of standin_main.cpp), starts it with
// "-startup", waits until its window can be found, reads its call log, and ends it (with any
// other engine started from its folder, by the program under test, say). Only one engine
// window can be found at a time, so tests using it hold the ctest lock "everything-engine"
// (pinnacove_test_resource_lock).
#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef PINNACOVE_EVERYTHING_STANDIN_EXE
#error "PINNACOVE_EVERYTHING_STANDIN_EXE names the built stand-in engine"
#endif

namespace pinnacove::testing {

// A build-tree path as this process sees it (the Windows build runs under Wine, where "/" is Z:).
inline std::filesystem::path BuildTreePath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return std::filesystem::path(path);
}

class StandinEngine {
public:
    // Starts an engine with this fixture; with waitForWindow, returns once it is reachable.
    // Without start, the folder is only prepared: an installed engine that is not running.
    explicit StandinEngine(const std::string& fixture, bool waitForWindow = true, bool start = true) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::filesystem::path(temp) /
                   ("everything-standin-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Serial()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(BuildTreePath(PINNACOVE_EVERYTHING_STANDIN_EXE), Exe());
        std::ofstream(m_folder / "Everything.fixture", std::ios::binary) << fixture;
        if (!start) return;
        std::wstring command = L"\"" + Exe().wstring() + L"\" -startup";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, m_folder.wstring().c_str(),
                           &si, &m_process)) {
            CloseHandle(m_process.hThread);
            m_process.hThread = nullptr;
        }
        if (waitForWindow) WaitForWindow();
    }
    StandinEngine(const StandinEngine&) = delete;
    StandinEngine& operator=(const StandinEngine&) = delete;
    ~StandinEngine() {
        if (m_process.hProcess != nullptr) {
            TerminateProcess(m_process.hProcess, 0);
            WaitForSingleObject(m_process.hProcess, 10000);
            CloseHandle(m_process.hProcess);
        }
        EndOthersFromFolder();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    bool Started() const { return m_process.hProcess != nullptr; }
    std::filesystem::path Folder() const { return m_folder; }
    std::filesystem::path Exe() const { return m_folder / "Everything.exe"; }

    static HWND FindWindowOfEngine() { return FindWindowW(L"EVERYTHING_TASKBAR_NOTIFICATION", nullptr); }

    bool WaitForWindow(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (FindWindowOfEngine() != nullptr) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The call log's lines, optionally only those starting with a prefix.
    std::vector<std::string> Calls(const std::string& prefix = {}) const {
        std::ifstream in(m_folder / "Everything.calls.log", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    // Waits until the call log holds a line starting with the prefix (at least count of them).
    bool WaitForCall(const std::string& prefix, std::size_t count = 1,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Calls(prefix).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    // Ends every process whose executable lies in this engine's folder.
    void EndOthersFromFolder() const {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (_wcsicmp(entry.szExeFile, L"Everything.exe") != 0) continue;
            HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                         entry.th32ProcessID);
            if (process == nullptr) continue;
            wchar_t image[MAX_PATH];
            DWORD size = MAX_PATH;
            std::error_code error;
            if (QueryFullProcessImageNameW(process, 0, image, &size) &&
                std::filesystem::equivalent(std::filesystem::path(image).parent_path(), m_folder, error)) {
                TerminateProcess(process, 0);
                WaitForSingleObject(process, 10000);
            }
            CloseHandle(process);
        }
        CloseHandle(snapshot);
    }

    static int& Serial() {
        static int serial = 0;
        return serial;
    }

    std::filesystem::path m_folder;
    PROCESS_INFORMATION m_process{};
};

}  // namespace pinnacove::testing
