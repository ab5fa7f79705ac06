// Not a test: the launcher catalogue walk over a generated tree of 50,000 files in 5,000
// folders, a tenth of them shortcuts. Reports the warm median and checks that the walk stops
// at the entry cap and that a second walk reads no shortcut afresh (the target cache serves).
//   catalog_bench [runs]
// Measured (native Debug build, 8 cores shared with other builds, load about 20): first walk
// 397 ms reading 1,816 shortcuts; warm median 335 ms over 9 walks, none reading a shortcut.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/paths.h"
#include "library/icon_shell/shortcut_file.h"
#include "shell_integration/app_scan/launcher_catalog.h"

namespace {

namespace fs = std::filesystem;
using namespace pinnacove;

class CountingLinks final : public icons::ShortcutLinks {
public:
    std::atomic<std::size_t> reads = 0;
    std::optional<std::string> ReadTarget(const std::string& path) override {
        ++reads;
        return "C:\\Targets\\" + PathToUtf8(PathFromUtf8(path).stem()) + ".exe";
    }
    Status Create(const std::string&, const icons::ShortcutContent&) override { return Err("read only"); }
    Status Update(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&) override {
        return Err("read only");
    }
};

class BenchSystem final : public app_scan::PortableScanSystem {
public:
    explicit BenchSystem(icons::ShortcutTargetCache& cache) : m_cache(cache) {}
    std::optional<std::string> ShortcutTarget(const std::string& path) override { return m_cache.Target(path); }

private:
    icons::ShortcutTargetCache& m_cache;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path root = fs::temp_directory_path() / "pinnacove-catalog-bench";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    for (int top = 0; top < 50; ++top) {
        for (int sub = 0; sub < 100; ++sub) {
            const fs::path folder = root / ("t" + std::to_string(top)) / ("s" + std::to_string(sub));
            fs::create_directories(folder);
            for (int file = 0; file < 10; ++file) {
                const std::string name = "f" + std::to_string(file) + (file == 0 ? ".lnk" : ".txt");
                std::ofstream(folder / name) << "x";
            }
        }
    }

    CountingLinks links;
    icons::ShortcutTargetCache cache(links);
    BenchSystem system(cache);
    records::LauncherCatalogConfig config;
    config.folders = {{PathToUtf8(root), 0, true}};
    config.extensions = {"*"};
    config.includeRegisteredApps = false;

    int failures = 0;
    std::vector<double> warm;
    for (int run = 0; run <= runs; ++run) {
        const std::size_t readsBefore = links.reads;
        const auto start = std::chrono::steady_clock::now();
        const records::LauncherCatalog catalog = app_scan::GetLauncherCatalog(system, config);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::size_t reads = links.reads - readsBefore;
        std::printf("run %d: %.1f ms, %zu entries, truncated %d, %zu shortcuts read\n", run, ms, catalog.entries.size(),
                    catalog.truncated ? 1 : 0, reads);
        if (catalog.entries.size() != app_scan::kMaxCatalogEntries || !catalog.truncated) ++failures;
        if (run == 0) {
            if (reads == 0) ++failures;
        } else {
            if (reads != 0) ++failures;
            warm.push_back(ms);
        }
    }
    std::sort(warm.begin(), warm.end());
    std::printf("warm median: %.1f ms over %zu runs (goal: under 1000 ms)\n", warm[warm.size() / 2], warm.size());
    fs::remove_all(root, ignored);
    if (failures) std::printf("FAILED: %d checks\n", failures);
    return failures ? 1 : 0;
}
