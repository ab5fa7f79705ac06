// The icon batch rules with a recording icon function: size clamp, dedupe, the 128 cap.
#include "search/runtime/result_icons.h"

#include <gtest/gtest.h>

namespace pinnacove::search {
namespace {

using records::SearchIconRequest;

struct Recorder {
    std::vector<std::tuple<std::string, bool, std::uint32_t>> calls;
    SearchIconFunction Function() {
        return [this](const std::string& path, bool folder, std::uint32_t size) {
            calls.emplace_back(path, folder, size);
            return path == "C:/missing" ? std::string() : "data:image/png;base64,AA==";
        };
    }
};

TEST(SearchResultIcons, SizeIsClampedTo16Through256) {
    struct Case {
        std::int32_t asked;
        std::uint32_t used;
    };
    for (const Case c : {Case{-5, 16}, Case{0, 16}, Case{16, 16}, Case{17, 17}, Case{256, 256}, Case{300, 256}}) {
        Recorder recorder;
        (void)SearchResultIcons({{"C:/a.txt", false}}, c.asked, recorder.Function());
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(std::get<2>(recorder.calls[0]), c.used) << c.asked;
    }
}

TEST(SearchResultIcons, FirstRequestOfAPathWinsWithItsFolderFlag) {
    Recorder recorder;
    const std::vector<SearchIconRequest> requests = {{"  C:/Users/Ärger/Docs  ", true},
                                                     {"c:/users/ärger/docs", false},
                                                     {"", false},
                                                     {"   ", true},
                                                     {"C:/missing", false}};
    const auto results = SearchResultIcons(requests, 32, recorder.Function());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (SearchIconResult{"C:/Users/Ärger/Docs", "data:image/png;base64,AA=="}));
    EXPECT_EQ(results[1], (SearchIconResult{"C:/missing", ""}));
    EXPECT_EQ(recorder.calls[0], std::make_tuple(std::string("C:/Users/Ärger/Docs"), true, 32u));
}

TEST(SearchResultIcons, AtMost128DistinctPathsAreRendered) {
    Recorder recorder;
    std::vector<SearchIconRequest> requests;
    for (int i = 0; i < 200; ++i) requests.push_back({"C:/f" + std::to_string(i), false});
    const auto results = SearchResultIcons(requests, 32, recorder.Function());
    ASSERT_EQ(results.size(), 128u);
    EXPECT_EQ(recorder.calls.size(), 128u);
    EXPECT_EQ(results.back().path, "C:/f127");
    EXPECT_TRUE(SearchResultIcons({}, 32, recorder.Function()).empty());
}

}  // namespace
}  // namespace pinnacove::search
