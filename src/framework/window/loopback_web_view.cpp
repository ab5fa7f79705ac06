#include "framework/window/loopback_web_view.h"

#include <cstdio>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace pinnacove::framework {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxLoadIdLength = 64;

std::string Dump(const json& value) {
    // Replace rather than throw on text that is not UTF-8 (a script built from odd input).
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

class LoopbackWebView;

}  // namespace

struct LoopbackWebViewFactory::Router {
    std::map<std::string, LoopbackWebView*, std::less<>> byToken;

    void Route(const std::string& payloadJson);
};

namespace {

// The page of one window. Owns the window's init scripts and the scripts that wait for the
// page; knows which page load is current. Main thread only.
class LoopbackWebView final : public LoopbackPageLink {
public:
    LoopbackWebView(std::string label, std::shared_ptr<PageChannel> channel,
                    std::shared_ptr<LoopbackWebViewFactory::Router> router, bool outsideBrowser)
        : m_label(std::move(label)),
          m_channel(std::move(channel)),
          m_router(std::move(router)),
          m_outsideBrowser(outsideBrowser) {}

    void UseOutsideBrowser() override { m_outsideBrowser = true; }

    ~LoopbackWebView() override {
        // The page outlives the window in the outside browser: tell it, then retire the address.
        SendCommand("closed", json::object());
        Unroute();
        if (!m_address.empty()) m_channel->ClosePage(m_label);
    }

    Status Navigate(std::string_view query) override {
        auto address = m_channel->PageAddress(m_label, query);
        if (!address) return Err("Failed to navigate window `" + m_label + "`: " + address.error());
        auto token = PageTokenOf(*address);
        if (!token) return Err("Failed to navigate window `" + m_label + "`: " + token.error());
        // A page that is open follows the new address; a page that opens later asks for it. An
        // embedded browser navigates itself.
        if (m_outsideBrowser) SendCommand("navigate", json{{"url", *address}});
        Unroute();
        m_address = std::move(address).value();
        m_token = std::move(token).value();
        m_router->byToken[m_token] = this;
        m_currentLoad.clear();
        m_handlesClose = false;
        m_waiting.clear();
        return {};
    }

    std::string Address() const override { return m_address; }

    Status Eval(std::string script) override {
        if (m_address.empty()) return Err("Failed to evaluate a script in window `" + m_label + "`: no page is loaded");
        if (!m_currentLoad.empty()) {
            SendCommand("eval", json{{"script", std::move(script)}});
            return {};
        }
        if (m_waiting.size() >= kMaxWaitingScripts) {
            return Err("Failed to evaluate a script in window `" + m_label +
                       "`: " + std::to_string(kMaxWaitingScripts) + " scripts are already waiting for the page");
        }
        m_waiting.push_back(std::move(script));
        return {};
    }

    void AddInitScript(std::string script) override { m_initScripts.push_back(std::move(script)); }

    bool IsPageConnected() const override { return !m_currentLoad.empty(); }
    bool HandlesCloseRequests() const override { return !m_currentLoad.empty() && m_handlesClose; }

    void SendWindowEvent(std::string_view name, const json& payload) override {
        if (m_currentLoad.empty()) return;
        SendCommand("window-event", json{{"event", name}, {"payload", payload}});
    }

    void HostResized(PhysicalSize) override {}

    void SetPageLoadHandler(std::function<void(const PageLoadEvent&)> handler) override {
        m_pageLoad = std::move(handler);
    }

    void OnNotice(const std::string& load, const std::string& notice, const json& message) {
        if (notice == "started") {
            // A new document: whatever an earlier one had asked for ends with it.
            m_currentLoad = load;
            m_handlesClose = false;
            if (!m_outsideBrowser) return;  // the embedded browser runs the scripts and reports loads
            if (!m_initScripts.empty()) SendCommand("init-scripts", json{{"scripts", m_initScripts}});
            std::deque<std::string> waiting;
            waiting.swap(m_waiting);
            for (auto& script : waiting) SendCommand("eval", json{{"script", std::move(script)}});
            FirePageLoad(PageLoadStage::Started, message);
            return;
        }
        // Notices of an older document (one being replaced) change nothing.
        if (load != m_currentLoad) return;
        if (notice == "finished") {
            if (m_outsideBrowser) FirePageLoad(PageLoadStage::Finished, message);
        } else if (notice == "unloading") {
            m_currentLoad.clear();
            m_handlesClose = false;
        } else if (notice == "close-requests") {
            const auto handles = message.find("handle");
            if (handles != message.end() && handles->is_boolean()) m_handlesClose = handles->get<bool>();
        }
    }

private:
    void SendCommand(const char* kind, json body) {
        if (m_token.empty()) return;
        body["token"] = m_token;
        // Commands for the current document carry its load id; the page drops the others.
        body["load"] = m_currentLoad.empty() ? json(nullptr) : json(m_currentLoad);
        body["kind"] = kind;
        m_channel->EmitTo(m_label, kPageCommandEvent, Dump(body));
    }

    void Unroute() {
        if (m_token.empty()) return;
        const auto it = m_router->byToken.find(m_token);
        if (it != m_router->byToken.end() && it->second == this) m_router->byToken.erase(it);
    }

    void FirePageLoad(PageLoadStage stage, const json& message) {
        if (!m_pageLoad) return;
        PageLoadEvent event{stage, m_address};
        // The page's own address (it may have changed its query) when it is this window's page.
        const auto url = message.find("url");
        const auto base = m_address.find("/index.html");
        if (url != message.end() && url->is_string() && base != std::string::npos &&
            url->get_ref<const std::string&>().rfind(std::string_view(m_address).substr(0, base + 1), 0) == 0) {
            event.url = url->get<std::string>();
        }
        m_pageLoad(event);
    }

    std::string m_label;
    std::shared_ptr<PageChannel> m_channel;
    std::shared_ptr<LoopbackWebViewFactory::Router> m_router;
    std::string m_address;
    std::string m_token;
    std::string m_currentLoad;
    bool m_handlesClose = false;
    bool m_outsideBrowser;
    std::vector<std::string> m_initScripts;
    std::deque<std::string> m_waiting;
    std::function<void(const PageLoadEvent&)> m_pageLoad;
};

}  // namespace

Result<std::string> PageTokenOf(std::string_view address) {
    constexpr std::string_view kPrefix = "/w/";
    const auto start = address.find(kPrefix);
    if (start == std::string_view::npos) return Err("the page address `" + std::string(address) + "` has no token");
    const auto tokenStart = start + kPrefix.size();
    const auto end = address.find('/', tokenStart);
    if (end == std::string_view::npos || end == tokenStart) {
        return Err("the page address `" + std::string(address) + "` has no token");
    }
    return std::string(address.substr(tokenStart, end - tokenStart));
}

LoopbackWebViewFactory::LoopbackWebViewFactory(std::shared_ptr<PageChannel> channel)
    : m_channel(std::move(channel)), m_router(std::make_shared<Router>()) {
    std::weak_ptr<Router> weakRouter = m_router;
    m_listenId = m_channel->Listen(kPageNoticeEvent, [weakRouter](const std::string& payload) {
        if (auto router = weakRouter.lock()) router->Route(payload);
    });
}

LoopbackWebViewFactory::~LoopbackWebViewFactory() {
    m_channel->Unlisten(m_listenId);
    m_router.reset();
}

Result<std::unique_ptr<WebView>> LoopbackWebViewFactory::Create(const std::string& label, void*,
                                                                const WebViewOptions&) {
    return std::unique_ptr<WebView>(std::make_unique<LoopbackWebView>(label, m_channel, m_router, true));
}

std::unique_ptr<LoopbackPageLink> LoopbackWebViewFactory::CreatePageLink(const std::string& label) {
    return std::make_unique<LoopbackWebView>(label, m_channel, m_router, false);
}

void LoopbackWebViewFactory::HandlePageNotice(const std::string& payloadJson) {
    m_router->Route(payloadJson);
}

void LoopbackWebViewFactory::Router::Route(const std::string& payloadJson) {
    const json message = json::parse(payloadJson, nullptr, false);
    const auto text = [&message](const char* key) -> const std::string* {
        if (!message.is_object()) return nullptr;
        const auto it = message.find(key);
        return it != message.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string* token = text("token");
    const std::string* load = text("load");
    const std::string* notice = text("notice");
    if (!token || !load || !notice || load->empty() || load->size() > kMaxLoadIdLength) {
        std::fprintf(stderr, "Warning: Failed to read a page notice: not an object with token, load and notice\n");
        return;
    }
    // An unknown token is a page of a window that is gone, or a guess; either way, no one's.
    const auto it = byToken.find(*token);
    if (it == byToken.end()) return;
    it->second->OnNotice(*load, *notice, message);
}

}  // namespace pinnacove::framework
