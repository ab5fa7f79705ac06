#include "support/http_peer.h"

#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace pinnacove::testing {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The peer gives Unix paths; a Windows program under Wine reaches them through drive Z:.
std::string LocalPath(std::string path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) c = c == '/' ? '\\' : c;
        path = "Z:" + path;
    }
#endif
    return path;
}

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

std::string LoggedRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (SameName(n, name)) return v;
    }
    return "";
}

bool LoggedRequest::HasHeader(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (SameName(n, name)) return true;
    }
    return false;
}

bool HttpPeer::Find(HttpPeer& peer, std::string& why) {
    const char* spec = std::getenv("PINNACOVE_HTTP_PEER");
    if (!spec) {
        why = "PINNACOVE_HTTP_PEER is not set: run under tests/support/http_peer.py";
        return false;
    }
    std::string text = spec;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(at, end - at);
        auto eq = item.find('=');
        if (eq != std::string::npos) {
            std::string key = item.substr(0, eq), value = item.substr(eq + 1);
            if (key == "control") peer.m_control = std::atoi(value.c_str());
            if (key == "http") peer.m_http = std::atoi(value.c_str());
            if (key == "https") peer.m_https = std::atoi(value.c_str());
            if (key == "silent") peer.m_silent = std::atoi(value.c_str());
            if (key == "private") peer.m_private = std::atoi(value.c_str());
            if (key == "ca") peer.m_ca = LocalPath(value);
            if (key == "other_ca") peer.m_otherCa = LocalPath(value);
        }
        at = end + 1;
    }
    if (!peer.m_control || !peer.m_http || !peer.m_https || !peer.m_silent) {
        why = "PINNACOVE_HTTP_PEER is incomplete";
        return false;
    }
    return true;
}

std::string HttpPeer::HttpUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_http) + path;
}

std::string HttpPeer::PrivateUrl(const std::string& path) const {
    return "http://127.0.0.2:" + std::to_string(m_private) + path;
}

std::string HttpPeer::HttpsUrl(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(m_https) + path;
}

std::string HttpPeer::Control(const std::string& method, const std::string& path, const std::string& body) const {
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
    if (split == std::string::npos) throw std::runtime_error("the peer's control answer has no head");
    return response.substr(split + 4);
}

void HttpPeer::Reset() const {
    Control("POST", "/reset", "{}");
}

void HttpPeer::Route(const nlohmann::json& script) const {
    Control("POST", "/route", script.dump());
}

std::vector<LoggedRequest> HttpPeer::Log() const {
    auto entries = nlohmann::json::parse(Control("GET", "/log", ""));
    std::vector<LoggedRequest> log;
    for (const auto& entry : entries) {
        LoggedRequest request;
        request.method = entry["method"];
        request.path = entry["path"];
        request.local = entry.value("local", "");
        for (const auto& header : entry["headers"]) request.headers.emplace_back(header[0], header[1]);
        request.body = Base64Decode(entry["body"]);
        log.push_back(std::move(request));
    }
    return log;
}

}  // namespace pinnacove::testing
