#pragma once
// MainWindowState: the launchpad window's activation timing and flags. Each instant sits
// behind its own lock, held for one read or one write; each flag is an atomic read and
// written on its own, with no order between flags. Used from the main thread, the
// activation watchdog and command tasks.
#include <atomic>
#include <mutex>
#include <optional>

#include "app_shell/state/clock.h"

namespace pinnacove::app_state {

class MainWindowState {
public:
    explicit MainWindowState(MonotonicClock clock = SystemMonotonicClock()) : m_clock(std::move(clock)) {}

    MonotonicInstant Now() const { return m_clock(); }

    std::optional<MonotonicInstant> HideSuppressedUntil() const {
        std::lock_guard lock(m_hideMutex);
        return m_hideSuppressedUntil;
    }
    void SetHideSuppressedUntil(std::optional<MonotonicInstant> until) {
        std::lock_guard lock(m_hideMutex);
        m_hideSuppressedUntil = until;
    }
    std::optional<MonotonicInstant> LastActivationAt() const {
        std::lock_guard lock(m_activationMutex);
        return m_lastActivationAt;
    }
    void SetLastActivationAt(std::optional<MonotonicInstant> at) {
        std::lock_guard lock(m_activationMutex);
        m_lastActivationAt = at;
    }

    // Records an activation now unless the last accepted one is less than `debounce` ago
    // (whole milliseconds, rounded down; a clock that ran backwards counts as 0). The check
    // and the record happen under the one lock, so two racing activations accept once.
    bool AcceptActivation(std::chrono::milliseconds debounce) {
        std::lock_guard lock(m_activationMutex);
        const auto now = Now();
        if (m_lastActivationAt) {
            const auto elapsed = now - *m_lastActivationAt;
            const auto millis = elapsed.count() < 0 ? std::chrono::milliseconds(0)
                                                    : std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
            if (millis < debounce) return false;
        }
        m_lastActivationAt = now;
        return true;
    }

    // True while the stored instant lies after now.
    bool IsHideSuppressed() const {
        const auto until = HideSuppressedUntil();
        return until && Now() < *until;
    }
    void ClearHideSuppression() {
        activating.store(false);
        SetHideSuppressedUntil(std::nullopt);
    }

    std::atomic<bool> frontendReady{false};
    std::atomic<bool> showPending{false};
    std::atomic<bool> activating{false};
    std::atomic<bool> windowPersistent{false};
    std::atomic<bool> alwaysOnTop{false};

private:
    MonotonicClock m_clock;
    mutable std::mutex m_hideMutex;
    std::optional<MonotonicInstant> m_hideSuppressedUntil;
    mutable std::mutex m_activationMutex;
    std::optional<MonotonicInstant> m_lastActivationAt;
};

}  // namespace pinnacove::app_state
