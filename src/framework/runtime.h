#pragma once
// Asynchronous commands run as C++20 coroutines on the runtime (an io_context with worker
// threads). Blocking work hops to the blocking pool and back; work for windows hops to the
// main thread and back. A job that fails abnormally (throws) comes back as the join error
// text, which the command words into its own message.
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <exception>
#include <functional>
#include <type_traits>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/result.h"
#include "framework/invoke.h"
#include "framework/main_loop.h"

namespace pinnacove::framework {

template <class T>
using Task = boost::asio::awaitable<T>;

namespace detail {

template <class R>
struct JobOutcome {
    std::optional<R> value;
    std::string error;
};

template <class R, class F>
JobOutcome<R> RunGuarded(F& job) noexcept {
    try {
        if constexpr (std::is_void_v<R>) {
            job();
            return {std::optional<R>(std::in_place), {}};
        } else {
            return {std::optional<R>(job()), {}};
        }
    } catch (const std::exception& e) {
        return {std::nullopt, std::string("task panicked: ") + e.what()};
    } catch (...) {
        return {std::nullopt, "task panicked"};
    }
}

template <class R>
using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

// Not a coroutine itself: the awaitable comes straight from async_initiate, so the job only
// ever lives in ordinary lambda captures. (GCC 12 destroys init-captures of lambdas built
// inside a coroutine's co_await expression twice.)
template <class Post, class F>
auto HopAndRun(Post post, F job) -> Task<Result<Stored<std::invoke_result_t<F&>>>> {
    using R = std::invoke_result_t<F&>;
    using S = Stored<R>;
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(Result<S>)>(
        [post = std::move(post), job = std::move(job)](auto handler) mutable {
            post([job = std::move(job), handler = std::move(handler)]() mutable {
                auto wrapped = [&job]() -> S {
                    if constexpr (std::is_void_v<R>) {
                        job();
                        return {};
                    } else {
                        return job();
                    }
                };
                JobOutcome<S> outcome = RunGuarded<S>(wrapped);
                Result<S> result =
                    outcome.value ? Result<S>(std::move(*outcome.value)) : Result<S>(Err(std::move(outcome.error)));
                // Resume the coroutine on its own executor, not on the thread that ran the job.
                auto executor = boost::asio::get_associated_executor(handler);
                boost::asio::dispatch(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
                    std::move(handler)(std::move(result));
                });
            });
        },
        boost::asio::use_awaitable);
}

}  // namespace detail

// Runs `job` on the blocking pool and resumes on the runtime. The result is the job's value,
// or the join error ("task panicked: ...") when the job threw. Name a job that owns anything
// before the co_await (`auto job = [...] {...}; co_await RunBlocking(pool, std::move(job));`):
// GCC 12 destroys the captures of a lambda built inside a co_await expression twice.
template <class F>
auto RunBlocking(boost::asio::thread_pool& pool, F&& job) {
    return detail::HopAndRun([&pool](auto work) { boost::asio::post(pool, std::move(work)); },
                             std::decay_t<F>(std::forward<F>(job)));
}

// Runs `fn` on the main thread and resumes on the runtime.
template <class F>
auto RunOnMain(MainLoop& loop, F fn) {
    return detail::HopAndRun(
        [&loop](auto work) {
            auto shared = std::make_shared<decltype(work)>(std::move(work));
            loop.Post([shared] { (*shared)(); });
        },
        std::move(fn));
}

// Runs an asynchronous command's body: `job` on the blocking pool, then, on the same thread,
// `answer(responder, value)` with what the job returned. A job that throws is answered with
// `joinFailurePrefix` followed by the join error ("task panicked: ..."). Every asynchronous
// command goes through here. No coroutine is involved, so the job and the responder only ever
// live in plain lambda captures and are destroyed exactly once (GCC 12 destroys the
// init-captures of lambdas built inside a co_await expression twice).
template <class Job, class AnswerFn>
void AnswerOnBlockingPool(boost::asio::thread_pool& pool, Responder responder, std::string joinFailurePrefix, Job job,
                          AnswerFn answer) {
    using Value = std::invoke_result_t<Job&>;
    static_assert(!std::is_void_v<Value>, "a command's job returns what the command answers");
    boost::asio::post(pool, [responder = std::move(responder), prefix = std::move(joinFailurePrefix),
                             job = std::move(job), answer = std::move(answer)]() mutable {
        detail::JobOutcome<Value> outcome = detail::RunGuarded<Value>(job);
        if (!outcome.value) return responder.Reject(prefix + outcome.error);
        answer(responder, std::move(*outcome.value));
    });
}

// Starts a detached task on `executor`: nothing waits for it and nothing cancels it.
template <class Executor>
void SpawnOn(Executor executor, Task<void> task) {
    boost::asio::co_spawn(std::move(executor), std::move(task), [](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Warning: Failed to finish a command task: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Warning: Failed to finish a command task\n");
        }
    });
}

// Starts a detached task on the runtime's threads.
inline void Spawn(boost::asio::io_context& runtime, Task<void> task) {
    SpawnOn(runtime.get_executor(), std::move(task));
}

}  // namespace pinnacove::framework
