#pragma once
// Small helpers for the website reader tests: URLs from literals and candidate lists as
// comparable tuples.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "framework/http/web_url.h"
#include "web_images/website_icons/icon_candidate.h"

namespace pinnacove::web_images::testing {

inline framework::http::WebUrl Url(const std::string& text) {
    auto url = framework::http::ParseWebUrl(text);
    EXPECT_TRUE(url) << text;
    return url ? url.value() : framework::http::WebUrl{};
}

using Row = std::tuple<std::string, std::uint64_t, std::uint32_t, int>;  // url, order, size, kind

inline std::vector<Row> Rows(const std::vector<IconCandidate>& candidates) {
    std::vector<Row> rows;
    for (const auto& c : candidates) rows.emplace_back(c.url, c.order, c.declaredSize, c.kind);
    return rows;
}

inline std::vector<std::string> Texts(const std::vector<framework::http::WebUrl>& urls) {
    std::vector<std::string> texts;
    for (const auto& url : urls) texts.push_back(url.text);
    return texts;
}

}  // namespace pinnacove::web_images::testing
