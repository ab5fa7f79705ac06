#include "framework/window/page_channel.h"

#include "framework/app.h"

namespace pinnacove::framework {
namespace {

// Holds a copy of the application handle; the handle's own calls are thread-safe.
class AppPageChannel final : public PageChannel {
public:
    AppPageChannel(const AppHandle& app, std::function<void(const std::string&)> closePage)
        : m_app(app), m_closePage(std::move(closePage)) {}

    Result<std::string> PageAddress(const std::string& label, std::string_view query) override {
        return m_app.PageAddress(label, query);
    }
    void EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) override {
        m_app.EmitTo(label, event, payloadJson);
    }
    std::uint64_t Listen(const std::string& event, std::function<void(const std::string&)> handler) override {
        return m_app.Listen(event, std::move(handler));
    }
    void Unlisten(std::uint64_t id) override { m_app.Unlisten(id); }
    void ClosePage(const std::string& label) override {
        if (m_closePage) m_closePage(label);
    }

private:
    AppHandle m_app;
    std::function<void(const std::string&)> m_closePage;
};

}  // namespace

std::shared_ptr<PageChannel> CreateAppPageChannel(const AppHandle& app,
                                                  std::function<void(const std::string&)> closePage) {
    return std::make_shared<AppPageChannel>(app, std::move(closePage));
}

}  // namespace pinnacove::framework
