#pragma once
// Writing a command body's result as the call's answer.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/app.h"
#include "framework/invoke.h"
#include "framework/runtime.h"

namespace pinnacove::commands {

inline nlohmann::json ToJson(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}
inline nlohmann::json ToJson(bool value) {
    return nlohmann::json(value);
}

inline void Answer(framework::Responder& responder, Status status) {
    if (status) {
        responder.Resolve("null");
    } else {
        responder.Reject(status.error());
    }
}

template <class T>
void Answer(framework::Responder& responder, Result<T> result) {
    if (!result) {
        responder.Reject(result.error());
        return;
    }
    responder.ResolveJson(ToJson(*result));
}

// An asynchronous command's answer: `job` runs on the blocking pool and its Result (or Status)
// is answered as it is; `joinFailurePrefix` words a job that failed abnormally
// ("Failed to <action>: ").
template <class Job>
void AnswerFromBlockingPool(const framework::AppHandle& app, framework::Responder& responder,
                            std::string joinFailurePrefix, Job job) {
    framework::AnswerOnBlockingPool(app.BlockingPool(), std::move(responder), std::move(joinFailurePrefix),
                                    std::move(job),
                                    [](framework::Responder& r, auto value) { Answer(r, std::move(value)); });
}

}  // namespace pinnacove::commands
