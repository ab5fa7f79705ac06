#pragma once
// One command call from a page and the one answer it gets.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pinnacove::framework {

struct InvokeRequest {
    std::string command;
    // The arguments: one JSON object, or a raw byte body instead.
    nlohmann::json args = nlohmann::json::object();
    std::optional<std::string> bytes;
    // Label of the window whose page made the call.
    std::string windowLabel;
    // An argument the message held in a form no command can take as sent (a text with a lone
    // surrogate escape): the dispatcher refuses the call with it, naming the argument.
    struct UnreadableArg {
        std::string key;
        std::string reason;
    };
    std::optional<UnreadableArg> unreadableArg;
};

// Answers a call exactly once, from any thread. A responder dropped without an answer
// rejects the call, so that no page waits forever on a forgotten call.
class Responder {
public:
    using Sink = std::function<void(bool ok, std::string jsonText)>;

    Responder(std::string command, Sink sink);
    ~Responder();
    Responder(Responder&&) noexcept;
    Responder& operator=(Responder&&) = delete;
    Responder(const Responder&) = delete;

    // `jsonText` is already-written JSON for the value.
    void Resolve(std::string jsonText);
    void ResolveJson(const nlohmann::json& value);
    void Reject(std::string_view errorText);
    bool Answered() const noexcept;

private:
    void Send(bool ok, std::string jsonText);

    std::string m_command;
    Sink m_sink;
    std::shared_ptr<std::atomic<bool>> m_answered;
};

// JSON string literal for an error text (the page receives the text unchanged).
std::string JsonString(std::string_view text);

}  // namespace pinnacove::framework
