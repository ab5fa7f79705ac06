#pragma once
// Writing a command body's result as the call's answer.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/invoke.h"

namespace pinnacove::commands {

inline nlohmann::json ToJson(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}
inline nlohmann::json ToJson(bool value) { return nlohmann::json(value); }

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

}  // namespace pinnacove::commands
