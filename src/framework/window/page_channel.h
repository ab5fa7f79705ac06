#pragma once
// PageChannel: what a loopback web view needs from the application: its window's page
// address, and events to and from the pages. AppPageChannel forwards to an AppHandle; tests
// put a fake in its place. Callable from any thread; listeners are called on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::framework {

class AppHandle;

class PageChannel {
public:
    virtual ~PageChannel() = default;
    virtual Result<std::string> PageAddress(const std::string& label, std::string_view query) = 0;
    virtual void EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) = 0;
    virtual std::uint64_t Listen(const std::string& event,
                                 std::function<void(const std::string& payloadJson)> handler) = 0;
    virtual void Unlisten(std::uint64_t id) = 0;
    // The window is gone: its page address should stop working.
    virtual void ClosePage(const std::string& label) = 0;
};

// `closePage` revokes a window's page token. AppHandle offers no such call yet; until it
// does, a destroyed window's address keeps working (its page is only told that the window
// is gone, see LoopbackWebView).
std::shared_ptr<PageChannel> CreateAppPageChannel(const AppHandle& app,
                                                  std::function<void(const std::string& label)> closePage = {});

}  // namespace pinnacove::framework
