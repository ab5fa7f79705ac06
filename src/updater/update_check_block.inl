// BlockOnRuntime, for update_check.h.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <future>

namespace pinnacove::updater {
namespace detail {

template <class T>
Task<void> FulfilFrom(Task<T> task, std::shared_ptr<std::promise<T>> promise) {
    promise->set_value(co_await std::move(task));
}

}  // namespace detail

template <class T>
T BlockOnRuntime(const framework::AppHandle& app, Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    boost::asio::co_spawn(app.Runtime(), detail::FulfilFrom(std::move(task), promise), boost::asio::detached);
    return future.get();
}

}  // namespace pinnacove::updater
