#include "framework/warning.h"

#include <cstdio>
#include <mutex>

namespace pinnacove::framework {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

WarningSink& Sink() {
    static WarningSink sink;
    return sink;
}

void WriteWarning(std::string line) {
    std::lock_guard lock(SinkMutex());
    if (Sink()) {
        Sink()(line);
        return;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void Warn(std::string_view action, std::string_view cause) {
    std::string line = "Warning: Failed to ";
    line.append(action).append(": ").append(cause);
    WriteWarning(std::move(line));
}

bool WarnIfFailed(const Status& status) {
    if (status) return true;
    constexpr std::string_view kPrefix = "Failed to ";
    const std::string& text = status.error();
    WriteWarning(text.rfind(kPrefix, 0) == 0 ? "Warning: " + text : "Warning: Failed to " + text);
    return false;
}

bool WarnIfFailed(const Status& status, std::string_view action) {
    if (status) return true;
    Warn(action, status.error());
    return false;
}

WarningSink SetWarningSink(WarningSink sink) {
    std::lock_guard lock(SinkMutex());
    std::swap(Sink(), sink);
    return sink;
}

}  // namespace pinnacove::framework
