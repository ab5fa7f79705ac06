#include "framework/http/curl_driver.h"

namespace pinnacove::framework::http::detail {

CurlDriver& CurlDriver::Instance() {
    // Never destroyed: the thread may still be polling while the process exits.
    static CurlDriver* driver = new CurlDriver();
    return *driver;
}

CurlDriver::CurlDriver() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { Run(); });
    m_thread.detach();
}

void CurlDriver::Post(std::function<void()> command) {
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    curl_multi_wakeup(m_multi);
}

void CurlDriver::Add(CURL* easy, std::shared_ptr<DriverTransfer> owner) {
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        owner->OnDone(CURLE_FAILED_INIT);
        curl_easy_cleanup(easy);
        return;
    }
    m_running.emplace(easy, std::move(owner));
}

void CurlDriver::Remove(CURL* easy, const DriverTransfer* owner) {
    auto it = m_running.find(easy);
    if (it == m_running.end() || it->second.get() != owner) return;
    auto keep = std::move(it->second);  // the owner may hold the last reference of itself
    m_running.erase(it);
    curl_multi_remove_handle(m_multi, easy);
    curl_easy_cleanup(easy);
}

void CurlDriver::FinishDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto it = m_running.find(easy);
        if (it == m_running.end()) continue;
        auto owner = std::move(it->second);
        m_running.erase(it);
        curl_multi_remove_handle(m_multi, easy);
        owner->OnDone(code);
        curl_easy_cleanup(easy);
    }
}

void CurlDriver::Run() {
    for (;;) {
        std::vector<std::function<void()>> commands;
        {
            std::lock_guard lock(m_mutex);
            commands.swap(m_commands);
        }
        for (auto& command : commands) command();
        int running = 0;
        curl_multi_perform(m_multi, &running);
        FinishDone();
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace pinnacove::framework::http::detail
