#include "support/model_peer.h"

#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>
#include <stdexcept>

namespace pinnacove::testing {
namespace {

std::string Base64Decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        auto at = alphabet.find(c);
        if (at == std::string::npos) break;
        value = (value << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

}  // namespace

bool ModelPeer::Find(ModelPeer& peer, std::string& why) {
    const char* spec = std::getenv("PINNACOVE_MODEL_PEER");
    if (!spec) {
        why = "PINNACOVE_MODEL_PEER is not set: run under tests/support/model_peer.py";
        return false;
    }
    std::string text = spec;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(at, end - at);
        if (auto eq = item.find('='); eq != std::string::npos) {
            const std::string key = item.substr(0, eq);
            const int value = std::atoi(item.substr(eq + 1).c_str());
            if (key == "control") peer.m_control = value;
            if (key == "http") peer.m_http = value;
            if (key == "silent") peer.m_silent = value;
        }
        at = end + 1;
    }
    if (!peer.m_control || !peer.m_http || !peer.m_silent) {
        why = "PINNACOVE_MODEL_PEER is incomplete";
        return false;
    }
    return true;
}

std::string ModelPeer::BaseUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_http) + m_run + path;
}

std::string ModelPeer::SilentBaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_silent);
}

std::string ModelPeer::Control(const std::string& method, const std::string& path, const std::string& body) const {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(m_control)});
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    asio::write(socket, asio::buffer(request));
    std::string response;
    boost::system::error_code ec;
    asio::read(socket, asio::dynamic_buffer(response), ec);
    auto split = response.find("\r\n\r\n");
    if (split == std::string::npos) throw std::runtime_error("the model peer's control answer has no head");
    return response.substr(split + 4);
}

void ModelPeer::Reset() const {
    static std::atomic<int> runs{0};
    Control("POST", "/reset", "{}");
    m_run = "/run" + std::to_string(++runs);
}

void ModelPeer::SetKey(const std::string& key) const {
    Control("POST", "/key", nlohmann::json{{"key", key}}.dump());
}

void ModelPeer::Script(const std::string& model, const nlohmann::json& replies) const {
    Control("POST", "/script", nlohmann::json{{"model", model}, {"replies", replies}}.dump());
}

std::vector<LoggedRequest> ModelPeer::Log() const {
    auto entries = nlohmann::json::parse(Control("GET", "/log", ""));
    std::vector<LoggedRequest> log;
    for (const auto& entry : entries) {
        const std::string path = entry["path"];
        if (path.compare(0, m_run.size(), m_run) != 0 || (path.size() > m_run.size() && path[m_run.size()] != '/'))
            continue;
        LoggedRequest request;
        request.method = entry["method"];
        request.path = path.substr(m_run.size());
        for (const auto& header : entry["headers"]) request.headers.emplace_back(header[0], header[1]);
        request.body = Base64Decode(entry["body"]);
        log.push_back(std::move(request));
    }
    return log;
}

}  // namespace pinnacove::testing
