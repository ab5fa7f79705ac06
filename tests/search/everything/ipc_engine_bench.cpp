// Benchmark (not a test) of the IPC worker with our SDK library against the stand-in engine,
// under Wine: /work/logs/wine.sh wine build/windows/tests/search/everything/everything_ipc_bench.exe [rounds]
// Prints the median and the spread of these cases:
//   a first page of 50 out of 120,000 matches                     goal 250 ms
//   a later page of 50 cut from the held snapshot                 goal 5 ms
//   a 100,000-result snapshot (one reply)                         goal 2 s
// Wine delivers at most 2 MiB in one message between processes, so the stand-in holds only the
// results that fit (about 13,000 of the 50,000 asked for) and the 100,000-result reply cannot
// cross processes here: that case is measured as the snapshot Wine can carry, and as our
// library taking in a 100,000-result list (15 MB) in this process plus the worker's extraction.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/everything/ipc_system.h"
#include "search/everything/ipc_worker.h"
#include "search/everything/sdk_library.h"
#include "search/everything_standin/standin_engine.h"

using namespace pinnacove;
using Clock = std::chrono::steady_clock;

namespace {

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* name, std::vector<double> samples, double goal) {
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-44s median %8.2f ms  min %8.2f  max %8.2f  (n=%zu, goal %.0f ms)\n", name, median, samples.front(),
                samples.back(), samples.size(), goal);
}

records::SearchQuery Query(const std::string& keyword, std::uint32_t offset, std::uint32_t limit) {
    records::SearchQuery q;
    q.keyword = keyword;
    q.offset = offset;
    q.limit = limit;
    return q;
}

// A result list of n files in the documented form, with the worker's request flags.
std::vector<std::uint8_t> LargeList(std::uint32_t n) {
    std::vector<std::uint8_t> out;
    auto dword = [&out](std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    auto text = [&out, &dword](const std::u16string& t) {
        dword(static_cast<std::uint32_t>(t.size()));
        for (char16_t c : t) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    };
    dword(n);
    dword(n);
    dword(0);
    dword(0x6403);
    dword(1);
    const std::size_t table = out.size();
    out.resize(table + static_cast<std::size_t>(n) * 8);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = out.size();
        for (int b = 0; b < 4; ++b) out[table + i * 8 + 4 + b] = static_cast<std::uint8_t>(at >> (8 * b));
        std::string digits = std::to_string(i);
        digits.insert(0, 6 - digits.size(), '0');
        const std::u16string name = u"big-" + std::u16string(digits.begin(), digits.end()) + u".txt";
        text(name);
        text(u"C:\\standin\\big");
        dword(0);
        text(u"*big*" + name.substr(3));
        text(u"C:\\standin\\big");
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string sdk = (testing::BuildTreePath(PINNACOVE_BUILD_DIR) /
                             "resources\\everything\\Everything-SDK\\dll" / "Everything64.dll")
                                .string();
    testing::StandinEngine engine("set big 120000\nset wide 120000\n");
    search::IpcEnvironment env;
    env.platform = search::SystemIpcPlatform();
    env.log = [](std::string_view) {};
    if (!search::EverythingIpcProbe(sdk, env)) {
        std::fprintf(stderr, "the stand-in engine did not answer\n");
        return 1;
    }
    std::vector<double> first, later, snapshot;
    std::size_t carried = 0;
    for (int i = 0; i < rounds; ++i) {
        // Two sets in turn, so that no first page comes from the worker's cache.
        const std::string keyword = i % 2 == 0 ? "big" : "wide";
        auto start = Clock::now();
        auto page = search::EverythingIpcSearch(sdk, Query(keyword, 0, 50), env);
        first.push_back(Millis(Clock::now() - start));
        if (!page || page->items.size() != 50) return 2;

        start = Clock::now();
        page = search::EverythingIpcSearch(sdk, Query(keyword, 50 + 50 * static_cast<std::uint32_t>(i), 50), env);
        later.push_back(Millis(Clock::now() - start));
        if (!page || page->items.size() != 50) return 3;

        start = Clock::now();
        page = search::EverythingIpcSnapshot(sdk, Query(keyword, 0, 100000), env);
        snapshot.push_back(Millis(Clock::now() - start));
        if (!page || page->items.empty()) return 4;
        carried = page->items.size();
    }
    Report("first page of 50 of 120,000", first, 250);
    Report("later page from the snapshot", later, 5);
    std::printf("(one Wine message carried %zu results)\n", carried);
    Report("snapshot of what one Wine message carries", snapshot, 2000);

    // The 100,000-result list taken in by our library and extracted, in this process.
    auto table = search::LoadEverythingSdk(sdk);
    if (!table) return 5;
    const std::vector<std::uint8_t> list = LargeList(100000);
    std::vector<double> local;
    for (int i = 0; i < rounds; ++i) {
        COPYDATASTRUCT data{};
        data.dwData = 4;
        data.cbData = static_cast<DWORD>(list.size());
        data.lpData = const_cast<std::uint8_t*>(list.data());
        const auto start = Clock::now();
        if (!table->fn.IsQueryReply(WM_COPYDATA, 0, reinterpret_cast<std::intptr_t>(&data), 4)) return 6;
        auto page = search::ExtractEverythingResults(*table, env.log, 0, 100000);
        local.push_back(Millis(Clock::now() - start));
        if (page.items.size() != 100000) return 7;
    }
    std::printf("(100,000-result list: %zu bytes)\n", list.size());
    Report("100,000-result list taken in and extracted", local, 2000);
    const auto replies = engine.Calls("reply ");
    if (!replies.empty()) std::printf("last engine reply: %s\n", replies.back().c_str());
    search::ShutdownEverythingIpcWorker(env.log);
    return 0;
}
