#pragma once
// Runs one coroutine of the HTTP client to its end on a private io_context.
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>

#include "framework/http/http_client.h"

namespace pinnacove::framework::http::testing {

template <class T>
Task<void> StoreInto(Task<T> task, std::optional<T>& out) {
    out.emplace(co_await std::move(task));
}

template <class T>
T RunTask(Task<T> task) {
    boost::asio::io_context io;
    std::optional<T> out;
    boost::asio::co_spawn(io, StoreInto(std::move(task), out), boost::asio::detached);
    io.run();
    return std::move(*out);
}

}  // namespace pinnacove::framework::http::testing
