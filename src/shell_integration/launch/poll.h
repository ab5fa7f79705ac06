#pragma once
// The reveal's clock, waits and timing line. Everything here runs on the launch's blocking-pool
// thread; the clock and the standard-error sink are interfaces so that the reveal is tested
// under a fake clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pinnacove::launch {

using Instant = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant Now() = 0;
    virtual void Sleep(Millis duration) = 0;
};

// Diagnostic lines for the standard error stream only ("[timing] " lines and the reveal's
// warnings); they never reach the log file.
class DiagnosticLines {
public:
    virtual ~DiagnosticLines() = default;
    virtual void Print(const std::string& line) = 0;
};

Clock& SystemClock();
DiagnosticLines& StandardError();

// Whole milliseconds from `from` to `to`, truncated (0 when `to` is earlier).
std::int64_t ElapsedMillis(Instant from, Instant to);

// Tries `probe` once, then once more after each sleep of `interval`, until it holds or the
// deadline (now + timeout) is reached.
bool PollUntil(Clock& clock, Millis timeout, Millis interval, const std::function<bool()>& probe);

// One timing line per reveal attempt: "[timing] <label> total=<ms>ms <step>=<ms>ms ...", each
// step measured from the one before it.
class TimingRecorder {
public:
    TimingRecorder(Clock& clock, std::string label);

    void Mark(const std::string& step);
    // The line that Finish prints.
    std::string Line() const;
    void Finish(DiagnosticLines& out) const;
    const std::vector<std::string>& Marks() const { return m_marks; }

private:
    Clock* m_clock;
    std::string m_label;
    std::vector<std::string> m_marks;
    Instant m_started;
    Instant m_last;
};

}  // namespace pinnacove::launch

#include "shell_integration/launch/running_app.h"

namespace pinnacove::launch {

// What one reveal attempt hands to its waits and to the UI Automation click.
struct RevealContext {
    AppWindows app_windows;
    std::string exe_path;
    TimingRecorder& timer;
    bool double_click_remembered = false;
    WindowSystem& windows;
    Clock& clock;
};

// The outcome of clicking the notification-area icon; the numbers are the outcome's codes.
enum class ClickOutcome : std::uint8_t { kRevealed = 1, kRevealedByDoubleClick = 2, kFailed = 255 };

// The chosen window is shown (visible and not minimised), or another window of the executable is.
bool IsRevealed(RevealContext& context);
// Polls IsRevealed every 20 ms for `timeout`, then marks `step` ("<step>(timeout)" on failure).
bool WaitForReveal(RevealContext& context, Millis timeout, const std::string& step);

}  // namespace pinnacove::launch
