#pragma once
// The application context (configuration, permission tables, asset table) is built on a
// thread of its own with an 8 MiB stack, which the builder waits for. Building it is
// constant work that cannot fail on any input; if the thread cannot be started or the job
// fails, that is a programming error and the process ends.
#include <cstddef>
#include <functional>

namespace pinnacove::program {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

// Runs `job` on the context thread and returns once it has finished. Ends the process
// with "unable to create thread with 8MiB stack" when the thread cannot be started, and
// with status 101 when the job throws.
void RunOnContextThread(const std::function<void()>& job);

}  // namespace pinnacove::program
