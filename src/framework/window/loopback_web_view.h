#pragma once
// LoopbackWebViewFactory: web views whose pages are served by the loopback page server and
// opened by an outside browser. Script evaluation, init scripts and window events travel to
// the page over its IPC socket as "__pinnacove://page-command" events; the page announces its
// loads with "__pinnacove://page-notice" events that carry its token, so that a notice is
// bound to the window whose address the page was opened from (page_protocol.md has the
// whole exchange). The factory and its web views live on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/window/page_channel.h"
#include "framework/window/web_view.h"

namespace pinnacove::framework {

inline constexpr char kPageNoticeEvent[] = "__pinnacove://page-notice";
inline constexpr char kPageCommandEvent[] = "__pinnacove://page-command";
// Scripts waiting for a page beyond this are refused rather than kept without bound.
inline constexpr std::size_t kMaxWaitingScripts = 256;

// The loopback side of a window whose page an embedded browser shows at the same address: it
// gives the address and keeps the page's notices (connection, close requests) and its window
// events, but sends no navigation, init scripts or scripts over the socket, and reports no page
// loads: the embedded browser does those itself. When that browser cannot be had,
// UseOutsideBrowser makes it a whole loopback web view, which an outside browser can open.
class LoopbackPageLink : public WebView {
public:
    virtual void UseOutsideBrowser() = 0;
};

class LoopbackWebViewFactory final : public WebViewFactory {
public:
    // Listens to the page notices through `channel` until destroyed.
    explicit LoopbackWebViewFactory(std::shared_ptr<PageChannel> channel);
    ~LoopbackWebViewFactory() override;
    LoopbackWebViewFactory(const LoopbackWebViewFactory&) = delete;
    LoopbackWebViewFactory& operator=(const LoopbackWebViewFactory&) = delete;

    Result<std::unique_ptr<WebView>> Create(const std::string& label, void* nativeParent,
                                            const WebViewOptions& options) override;
    std::unique_ptr<LoopbackPageLink> CreatePageLink(const std::string& label);

    // Main thread: one page notice, as its JSON payload. Malformed notices and notices that
    // name no open page are dropped.
    void HandlePageNotice(const std::string& payloadJson);

    struct Router;

private:
    std::shared_ptr<PageChannel> m_channel;
    std::shared_ptr<Router> m_router;
    std::uint64_t m_listenId = 0;
};

// The token in a page address "http://127.0.0.1:<port>/w/<token>/index.html?...".
Result<std::string> PageTokenOf(std::string_view address);

}  // namespace pinnacove::framework
