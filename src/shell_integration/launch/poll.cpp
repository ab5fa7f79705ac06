#include "shell_integration/launch/poll.h"

#include <cstdio>
#include <thread>

namespace pinnacove::launch {

namespace {

class SteadyClock final : public Clock {
public:
    Instant Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(Millis duration) override { std::this_thread::sleep_for(duration); }
};

class StandardErrorLines final : public DiagnosticLines {
public:
    // One fputs per line, so lines of launches running side by side do not interleave.
    void Print(const std::string& line) override {
        const std::string text = line + "\n";
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
};

}  // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

DiagnosticLines& StandardError() {
    static StandardErrorLines lines;
    return lines;
}

std::int64_t ElapsedMillis(Instant from, Instant to) {
    if (to <= from) return 0;
    return std::chrono::duration_cast<Millis>(to - from).count();
}

bool PollUntil(Clock& clock, Millis timeout, Millis interval, const std::function<bool()>& probe) {
    const Instant deadline = clock.Now() + timeout;
    for (;;) {
        if (probe()) return true;
        if (clock.Now() >= deadline) return false;
        clock.Sleep(interval);
    }
}

TimingRecorder::TimingRecorder(Clock& clock, std::string label)
    : m_clock(&clock), m_label(std::move(label)), m_started(clock.Now()), m_last(m_started) {}

void TimingRecorder::Mark(const std::string& step) {
    const Instant now = m_clock->Now();
    m_marks.push_back(step + "=" + std::to_string(ElapsedMillis(m_last, now)) + "ms");
    m_last = now;
}

std::string TimingRecorder::Line() const {
    std::string line =
        "[timing] " + m_label + " total=" + std::to_string(ElapsedMillis(m_started, m_clock->Now())) + "ms ";
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        if (i > 0) line += ' ';
        line += m_marks[i];
    }
    return line;
}

void TimingRecorder::Finish(DiagnosticLines& out) const {
    out.Print(Line());
}

}  // namespace pinnacove::launch

namespace pinnacove::launch {

bool IsRevealed(RevealContext& context) {
    const WindowHandle window = context.app_windows.window.hwnd;
    if (context.windows.IsVisible(window) && !context.windows.IsMinimized(window)) return true;
    return HasShownAppWindow(context.windows, context.exe_path);
}

bool WaitForReveal(RevealContext& context, Millis timeout, const std::string& step) {
    const bool revealed = PollUntil(context.clock, timeout, Millis(20), [&context] { return IsRevealed(context); });
    context.timer.Mark(revealed ? step : step + "(timeout)");
    return revealed;
}

}  // namespace pinnacove::launch
