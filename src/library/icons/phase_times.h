#pragma once
// Where a long library command spends its time, summed per named phase over all its items and
// printed as one "[timing] <label> total=<ms>ms <phase>=<ms>ms ..." line on standard error.
// A command makes a PhaseTimes and activates it on its thread; TimedPhase scopes anywhere below
// (the icon files, the shell) add to it, and cost nothing but a thread-local check when no
// PhaseTimes is active.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pinnacove::icons {

class PhaseTimes {
public:
    using Clock = std::chrono::steady_clock;

    explicit PhaseTimes(std::string label) : m_label(std::move(label)), m_started(Clock::now()) {}

    void Add(std::string_view phase, Clock::duration spent) {
        for (auto& [name, total] : m_phases) {
            if (name == phase) {
                total += spent;
                return;
            }
        }
        m_phases.emplace_back(std::string(phase), spent);
    }

    // Phases in the order they first ran, each with its sum in whole milliseconds.
    std::string Line() const {
        std::string line = "[timing] " + m_label + " total=" + std::to_string(Millis(Clock::now() - m_started)) + "ms";
        for (const auto& [name, total] : m_phases) line += " " + name + "=" + std::to_string(Millis(total)) + "ms";
        return line;
    }

    void Print() const { std::fprintf(stderr, "%s\n", Line().c_str()); }

    // The PhaseTimes active on this thread, or null.
    static PhaseTimes*& Active() {
        thread_local PhaseTimes* active = nullptr;
        return active;
    }

private:
    static long long Millis(Clock::duration d) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }

    std::string m_label;
    Clock::time_point m_started;
    std::vector<std::pair<std::string, Clock::duration>> m_phases;
};

// Makes `times` the active PhaseTimes of this thread for the scope; the previous one returns after.
class ActivePhaseTimes {
public:
    explicit ActivePhaseTimes(PhaseTimes& times) : m_previous(PhaseTimes::Active()) { PhaseTimes::Active() = &times; }
    ~ActivePhaseTimes() { PhaseTimes::Active() = m_previous; }
    ActivePhaseTimes(const ActivePhaseTimes&) = delete;
    ActivePhaseTimes& operator=(const ActivePhaseTimes&) = delete;

private:
    PhaseTimes* m_previous;
};

// Adds the time from its construction to its end (or to Stop) to the active PhaseTimes.
class TimedPhase {
public:
    explicit TimedPhase(std::string_view phase) : m_times(PhaseTimes::Active()), m_phase(phase) {
        if (m_times) m_started = PhaseTimes::Clock::now();
    }
    ~TimedPhase() { Stop(); }
    TimedPhase(const TimedPhase&) = delete;
    TimedPhase& operator=(const TimedPhase&) = delete;

    void Stop() {
        if (!m_times) return;
        m_times->Add(m_phase, PhaseTimes::Clock::now() - m_started);
        m_times = nullptr;
    }

private:
    PhaseTimes* m_times;
    std::string_view m_phase;
    PhaseTimes::Clock::time_point m_started{};
};

}  // namespace pinnacove::icons
