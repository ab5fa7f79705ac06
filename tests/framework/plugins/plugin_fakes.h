#pragma once
// Test doubles for the plug-ins: a hand-driven scheduler and clock (no test waits on real
// time), a temporary folder, a capture of warning lines and file helpers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/plugins/local_time.h"
#include "framework/plugins/scheduler.h"
#include "framework/warning.h"

namespace pinnacove::plugintest {

// Virtual time that only Advance moves. Owns the pending tasks; due ones run on the thread
// that calls Advance, in deadline order, including tasks that the running ones schedule
// within the advanced span.
class ManualScheduler final : public framework::Scheduler {
public:
    TaskId After(std::chrono::milliseconds delay, std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        const TaskId id = m_nextId++;
        m_tasks.emplace(std::make_pair(m_now + delay, id), std::move(task));
        return id;
    }
    void Cancel(TaskId id) override {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_tasks, [id](const auto& entry) { return entry.first.second == id; });
    }
    void Advance(std::chrono::milliseconds span) {
        std::unique_lock lock(m_mutex);
        const auto end = m_now + span;
        while (!m_tasks.empty() && m_tasks.begin()->first.first <= end) {
            auto first = m_tasks.begin();
            m_now = first->first.first;
            auto task = std::move(first->second);
            m_tasks.erase(first);
            lock.unlock();
            task();
            lock.lock();
        }
        m_now = end;
    }
    std::size_t Pending() const {
        std::lock_guard lock(m_mutex);
        return m_tasks.size();
    }

private:
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_now{0};
    std::map<std::pair<std::chrono::milliseconds, TaskId>, std::function<void()>> m_tasks;
    TaskId m_nextId = 1;
};

// The instant of a local calendar time, so that expectations can be written literally.
inline std::chrono::system_clock::time_point LocalInstant(int year, int month, int day, int hour, int minute,
                                                          int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// A wall clock that stands still until the test moves it; readable from any thread (the
// logger and the store read it on theirs).
class FakeClock {
public:
    explicit FakeClock(std::chrono::system_clock::time_point start) : m_now(start) {}
    framework::WallClock Clock() {
        return [this] {
            std::lock_guard lock(m_mutex);
            return m_now;
        };
    }
    void Advance(std::chrono::seconds span) {
        std::lock_guard lock(m_mutex);
        m_now += span;
    }

private:
    std::mutex m_mutex;
    std::chrono::system_clock::time_point m_now;
};

// A fresh folder under the system's temporary folder, owned by the test and removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder() {
        std::random_device device;
        const auto tag = std::to_string(device()) + "-" + std::to_string(device());
        m_path = std::filesystem::temp_directory_path() / ("pinnacove-plugins-" + tag);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Collects warning lines instead of printing them, for the life of the object; warnings
// from any thread land here. Declare it before the objects whose destruction may warn.
class WarningCapture {
public:
    WarningCapture() {
        m_previous = framework::SetWarningSink([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~WarningCapture() { framework::SetWarningSink(std::move(m_previous)); }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    framework::WarningSink m_previous;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Names of the entries of `folder`, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace pinnacove::plugintest
