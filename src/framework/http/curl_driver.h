#pragma once
// The one thread of the process that runs libcurl transfers. Other threads hand it work with
// Post, which wakes its curl_multi_poll at once; handles are added, paused, resumed and
// removed only there.
#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pinnacove::framework::http::detail {

// What the driver tells a transfer. Called on the driver thread.
class DriverTransfer {
public:
    virtual ~DriverTransfer() = default;
    virtual void OnDone(CURLcode code) = 0;
};

class CurlDriver {
public:
    // Started on first use and kept for the life of the process.
    static CurlDriver& Instance();

    void Post(std::function<void()> command);
    // Driver thread only: runs `easy` until it ends or is removed; the driver keeps `owner`
    // alive meanwhile and cleans the handle up afterwards.
    void Add(CURL* easy, std::shared_ptr<DriverTransfer> owner);
    // Driver thread only: stops and cleans up `easy` if it still runs; no OnDone follows.
    // Only while `owner` still holds it: a finished transfer's handle is freed, and a later
    // transfer may get the same address.
    void Remove(CURL* easy, const DriverTransfer* owner);

private:
    CurlDriver();
    void Run();
    void FinishDone();

    CURLM* m_multi = nullptr;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_commands;
    std::map<CURL*, std::shared_ptr<DriverTransfer>> m_running;  // driver thread only
    std::thread m_thread;
};

}  // namespace pinnacove::framework::http::detail
