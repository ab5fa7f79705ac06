/*
 * Keeps both directions of the page traffic in memory. Commands from a web view enter through
 * EmitTo and leave through Take, while notices from the page start in Notice or Deliver and reach
 * the handlers registered with Listen. The token made from a label ties the two together, as it is
 * part of the page address and of each notice built by Notice. One mutex guards the recorded
 * commands and the listener table.
 */
#pragma once
// A page channel without a server: page addresses are made up from the label, emitted
// events are recorded, and the test hands page notices to the listener itself.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/window/loopback_web_view.h"
#include "framework/window/page_channel.h"

namespace pinnacove::testing {

class FakePageChannel final : public framework::PageChannel {
public:
    struct Sent {
        std::string label;
        std::string event;
        nlohmann::json payload;
    };

    // Predictable, so tests can write tokens and addresses out: "settings" gives "token-settings".
    static std::string TokenFor(const std::string& label) { return "token-" + label; }

    Result<std::string> PageAddress(const std::string& label, std::string_view query) override {
        if (label == failingLabel) return Err("no address for " + label);
        std::string address = "http://127.0.0.1:4000/w/" + TokenFor(label) + "/index.html";
        if (!query.empty()) address += "?" + std::string(query);
        return address;
    }
    void EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) override {
        std::lock_guard lock(m_mutex);
        // Parsed on arrival so tests can look at single members; text that is not JSON throws
        // here, in the emitting call.
        m_sent.push_back({label, event, nlohmann::json::parse(payloadJson)});
    }
    std::uint64_t Listen(const std::string& event, std::function<void(const std::string&)> handler) override {
        std::lock_guard lock(m_mutex);
        // Ids start at 1 and are not reused after Unlisten, so a stale id cannot remove a newer
        // listener.
        m_listeners[m_nextId] = {event, std::move(handler)};
        return m_nextId++;
    }
    void Unlisten(std::uint64_t id) override {
        std::lock_guard lock(m_mutex);
        m_listeners.erase(id);
    }
    void ClosePage(const std::string& label) override {
        std::lock_guard lock(m_mutex);
        closedPages.push_back(label);
    }

    // Delivers a page notice as the application would: to the listeners of its event.
    void Notice(const std::string& label, const std::string& load, const std::string& notice,
                nlohmann::json extra = nlohmann::json::object()) {
        // Set last, so these three replace members of the same name in extra. A notice with a
        // wrong or missing token has to go through Deliver.
        extra["token"] = TokenFor(label);
        extra["load"] = load;
        extra["notice"] = notice;
        Deliver(extra.dump());
    }
    void Deliver(const std::string& payloadJson) {
        // Handlers are copied under the lock and called after it is released. A handler may answer
        // with EmitTo, which locks the same non-recursive mutex and would otherwise deadlock.
        std::vector<std::function<void(const std::string&)>> handlers;
        {
            std::lock_guard lock(m_mutex);
            for (auto& [id, listener] : m_listeners) {
                if (listener.first == framework::kPageNoticeEvent) handlers.push_back(listener.second);
            }
        }
        for (auto& handler : handlers) handler(payloadJson);
    }

    // Page commands sent so far, then forgotten.
    std::vector<Sent> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_sent, {});
    }
    std::size_t ListenerCount() {
        std::lock_guard lock(m_mutex);
        return m_listeners.size();
    }

    // PageAddress fails for this label and succeeds for others.
    std::string failingLabel;
    std::vector<std::string> closedPages;

private:
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::pair<std::string, std::function<void(const std::string&)>>> m_listeners;
};

}  // namespace pinnacove::testing
