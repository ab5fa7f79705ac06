#pragma once
// A scripted runtime host: the installation, library, probe answers and status are set by the
// test; every call is recorded, and the log lines and layout writes are kept. Time is a fake
// clock that Sleep and each probe move on, so the 5-second probe window passes at once.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "search/runtime/runtime_host.h"

namespace pinnacove::search::testing {

class FakeHost : public RuntimeHost {
public:
    using Clock = std::chrono::steady_clock;

    // Script.
    std::optional<EverythingInstall> install = EverythingInstall{"C:/Everything/Everything.exe", "1.4.1.1026"};
    Result<std::string> library = std::string("C:/data/everything-sdk/Everything64.dll");
    Status startResult;
    // Probe answers in order; the last one repeats. Empty: every probe succeeds.
    std::deque<bool> probes;
    std::chrono::milliseconds probeCost{0};
    Result<EverythingStatus> status = EverythingStatus{true, true};
    std::function<Result<EverythingSearchPage>(const records::SearchQuery&)> search;
    std::function<Result<EverythingSearchPage>(const records::SearchQuery&)> snapshot;
    Result<std::uint32_t> runCount = std::uint32_t{1};
    std::optional<std::string> storedAutoStart;
    bool layoutReadFails = false;
    // Runs inside FindInstall, for tests that hold a start-up in the middle.
    std::function<void()> onFind;

    // Record.
    std::vector<std::string> Lines() {
        const std::lock_guard guard(m_lock);
        return m_lines;
    }
    std::vector<std::string> Calls() {
        const std::lock_guard guard(m_lock);
        return m_calls;
    }
    int CountCalls(const std::string& name) {
        const std::lock_guard guard(m_lock);
        int n = 0;
        for (const auto& call : m_calls) n += call == name;
        return n;
    }
    std::map<std::string, std::vector<std::string>> Writes() {
        const std::lock_guard guard(m_lock);
        return m_writes;
    }
    std::vector<records::SearchQuery> Searches() {
        const std::lock_guard guard(m_lock);
        return m_searches;
    }
    std::vector<std::string> Started() {
        const std::lock_guard guard(m_lock);
        return m_started;
    }

    void Log(std::string_view line) override { Add(m_lines, std::string(line)); }
    std::optional<std::string> ReadLayout(std::string_view key) override {
        Call("ReadLayout");
        const std::lock_guard guard(m_lock);
        if (layoutReadFails) return std::nullopt;
        if (key == "search.autoStartRuntime") return storedAutoStart;
        return std::nullopt;
    }
    void WriteLayout(std::string_view key, std::string_view value) override {
        const std::lock_guard guard(m_lock);
        m_writes[std::string(key)].push_back(std::string(value));
        if (key == "search.autoStartRuntime") storedAutoStart = std::string(value);
    }
    std::optional<EverythingInstall> FindInstall() override {
        Call("FindInstall");
        if (onFind) onFind();
        return install;
    }
    Status StartInstall(const std::string& exe) override {
        Call("StartInstall");
        Add(m_started, exe);
        return startResult;
    }
    Result<std::string> PrepareSdk() override {
        Call("PrepareSdk");
        return library;
    }
    Result<EverythingStatus> QueryStatus(const std::string&) override {
        Call("QueryStatus");
        return status;
    }
    Result<std::uint32_t> IncrementRunCount(const std::string&, const std::string& path) override {
        Call("IncrementRunCount:" + path);
        return runCount;
    }
    Status Probe(const std::string&) override {
        Call("Probe");
        Advance(probeCost);
        bool ok = true;
        {
            const std::lock_guard guard(m_lock);
            if (!probes.empty()) {
                ok = probes.front();
                if (probes.size() > 1) probes.pop_front();
            }
        }
        if (ok) return {};
        return Err("EverythingBusy: Previous Everything IPC request was superseded by a newer request");
    }
    Result<EverythingSearchPage> Search(const std::string&, const records::SearchQuery& query,
                                        const std::function<void()>& queued) override {
        Call("Search");
        {
            const std::lock_guard guard(m_lock);
            m_searches.push_back(query);
        }
        if (queued) queued();
        Advance(std::chrono::milliseconds(7));
        if (search) return search(query);
        return EverythingSearchPage{};
    }
    Result<EverythingSearchPage> Snapshot(const std::string&, const records::SearchQuery& query,
                                          const std::function<void()>& queued) override {
        Call("Snapshot");
        {
            const std::lock_guard guard(m_lock);
            m_searches.push_back(query);
        }
        if (queued) queued();
        if (snapshot) return snapshot(query);
        return EverythingSearchPage{};
    }
    void ShutdownWorker() override { Call("ShutdownWorker"); }
    Clock::time_point Now() override {
        const std::lock_guard guard(m_lock);
        return m_now;
    }
    void Sleep(std::chrono::milliseconds duration) override { Advance(duration); }

private:
    void Call(std::string name) { Add(m_calls, std::move(name)); }
    void Add(std::vector<std::string>& list, std::string item) {
        const std::lock_guard guard(m_lock);
        list.push_back(std::move(item));
    }
    void Advance(std::chrono::milliseconds by) {
        const std::lock_guard guard(m_lock);
        m_now += by;
    }

    std::mutex m_lock;
    Clock::time_point m_now{};
    std::vector<std::string> m_lines;
    std::vector<std::string> m_calls;
    std::map<std::string, std::vector<std::string>> m_writes;
    std::vector<records::SearchQuery> m_searches;
    std::vector<std::string> m_started;
};

}  // namespace pinnacove::search::testing
