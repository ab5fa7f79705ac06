/*
 * Runs one job on a pthread with a chosen stack size while the caller blocks in the join. That
 * wait lets the job record live on the caller's stack and be read back without a lock.
 */
#include "main/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pinnacove::program {
namespace {

struct ContextJob {
    const std::function<void()>* job;
    bool failed = false;
};

void* RunContextJob(void* raw) {
    auto* context = static_cast<ContextJob*>(raw);
    // An exception must not leave a thread's start routine, so it becomes a flag that the caller
    // reads after the join.
    try {
        (*context->job)();
    } catch (...) {
        context->failed = true;
    }
    return nullptr;
}

[[noreturn]] void Stop(const char* line, int code) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace

void RunOnContextThread(const std::function<void()>& job) {
    ContextJob context{&job};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) Stop("unable to create thread with 8MiB stack", 101);
    pthread_t thread;
    // Stops at the first failure: if the stack size is refused, no thread is created with the
    // default one.
    const bool started = pthread_attr_setstacksize(&attributes, kContextThreadStackBytes) == 0 &&
                         pthread_create(&thread, &attributes, &RunContextJob, &context) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) Stop("unable to create thread with 8MiB stack", 101);
#ifdef __linux__
    pthread_setname_np(thread, "build-context");
#endif
    pthread_join(thread, nullptr);
    if (context.failed) {
        Stop("failed to create the generated application context: the context thread panicked during creation", 101);
    }
}

}  // namespace pinnacove::program
