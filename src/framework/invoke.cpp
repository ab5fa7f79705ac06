#include "framework/invoke.h"

namespace pinnacove::framework {

Responder::Responder(std::string command, Sink sink)
    : m_command(std::move(command)), m_sink(std::move(sink)), m_answered(std::make_shared<std::atomic<bool>>(false)) {}

Responder::Responder(Responder&& other) noexcept
    : m_command(std::move(other.m_command)), m_sink(std::move(other.m_sink)), m_answered(std::move(other.m_answered)) {}

Responder::~Responder() {
    if (m_answered && !m_answered->load()) Reject("Command " + m_command + " ended without an answer");
}

void Responder::Send(bool ok, std::string jsonText) {
    if (!m_answered || m_answered->exchange(true)) return;
    if (m_sink) m_sink(ok, std::move(jsonText));
}

void Responder::Resolve(std::string jsonText) {
    Send(true, std::move(jsonText));
}

void Responder::ResolveJson(const nlohmann::json& value) {
    std::string text;
    try {
        text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        Send(false, JsonString(e.what()));
        return;
    }
    Send(true, std::move(text));
}

void Responder::Reject(std::string_view errorText) {
    Send(false, JsonString(errorText));
}

bool Responder::Answered() const noexcept {
    return !m_answered || m_answered->load();
}

std::string JsonString(std::string_view text) {
    // Replace invalid UTF-8 rather than fail: an error text must always reach the page.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pinnacove::framework
