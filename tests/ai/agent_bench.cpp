// Not a test: the median times of the grouping validation over 5,000 icons in 200 groups, and of
// recording and applying a run on a full memory of 20 runs kept in the layout store.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/agent_memory.h"
#include "ai/policy.h"
#include "support/test_app.h"

namespace {

using namespace pinnacove;

// `prepare(i)` runs before the clock starts, `run(i)` is timed.
template <class P, class F>
double MedianMs(int repeats, P&& prepare, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        prepare(i);
        const auto start = std::chrono::steady_clock::now();
        run(i);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    constexpr int kIcons = 5000;
    constexpr int kGroups = 200;
    std::vector<records::AiIconInput> icons;
    for (int i = 0; i < kIcons; ++i) {
        icons.push_back({"icon-key-" + std::to_string(i), "应用 " + std::to_string(i), "app.exe", "app"});
    }
    // Every icon proposed once, plus invented and repeated keys the validation has to drop.
    std::vector<records::ModelGroup> proposal;
    for (int g = 0; g < kGroups; ++g) {
        records::ModelGroup group{"分组 " + std::to_string(g), {}, "2x2"};
        for (int i = g; i < kIcons; i += kGroups) group.iconKeys.push_back(icons[i].key);
        group.iconKeys.push_back("invented-" + std::to_string(g));
        group.iconKeys.push_back(icons[(g * 7) % kIcons].key);
        proposal.push_back(std::move(group));
    }
    std::size_t kept = 0;
    std::vector<records::ModelGroup> copy;  // consumed by the validation, as the callers hand theirs over
    const double validate = MedianMs(
        51, [&](int) { copy = proposal; },
        [&](int) { kept += ai::ValidateAiGroups(std::move(copy), icons).groups.size(); });
    std::printf("validate_ai_groups, %d icons in %d groups: median %.2f ms (limit 10 ms)\n", kIcons, kGroups, validate);

    testing::TestApp app;
    ai::LayoutMemoryStore store(app.handle());
    const std::vector<records::AiIconInput> runIcons(icons.begin(), icons.begin() + 500);
    ai::ValidatedGroups drafted;
    for (int g = 0; g < 50; ++g) {
        records::AiGroup group{"分组 " + std::to_string(g), {}, "1x1"};
        for (int i = g; i < 500; i += 50) group.iconKeys.push_back(runIcons[i].key);
        drafted.groups.push_back(std::move(group));
    }
    for (int r = 0; r < 20; ++r) {
        if (!ai::RecordAgentRun(store, {"run-" + std::to_string(r), "model", std::nullopt, drafted, runIcons}, r))
            return 1;
    }
    bool failed = false;
    const auto nothing = [](int) {};
    const double record = MedianMs(21, nothing, [&](int i) {
        failed |=
            !ai::RecordAgentRun(store, {"new-" + std::to_string(i), "model", std::nullopt, drafted, runIcons}, 100 + i);
    });
    const double apply = MedianMs(21, nothing, [&](int i) {
        failed |= !ai::ApplyAgentRun(store, "new-" + std::to_string(20 - i % 20), drafted.groups, 200 + i);
    });
    std::printf("record_agent_run on 20 runs of 500 icons: median %.2f ms (limit 20 ms)\n", record);
    std::printf("apply_agent_run on 20 runs of 500 icons: median %.2f ms (limit 20 ms)\n", apply);

    // The same value held in memory: what the reading, the change and the writing cost
    // without the database.
    struct HeldStore final : ai::MemoryStore {
        std::optional<std::string> text;
        Result<std::optional<std::string>> Get() override { return text; }
        Status Set(std::string_view value) override {
            text = std::string(value);
            return {};
        }
    } held;
    held.text = *store.Get();
    const double heldRecord = MedianMs(21, nothing, [&](int i) {
        failed |=
            !ai::RecordAgentRun(held, {"held-" + std::to_string(i), "model", std::nullopt, drafted, runIcons}, 300 + i);
    });
    std::printf("record_agent_run without the layout store: median %.2f ms (%zu bytes of memory)\n", heldRecord,
                held.text->size());
    return failed || kept == 0 ? 1 : 0;
}
