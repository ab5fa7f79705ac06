#pragma once
// From gathered candidates to decoded icons: the candidate order (size, then kind, then
// discovery; repeated URLs dropped and the rest renumbered), and the two fetch loops that run
// a bounded number of fetches at once inside the calling task. A data: candidate is decoded
// without a request. Every failure of one candidate only drops it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/http/http_client.h"
#include "web_images/website_icons/icon_candidate.h"
#include "web_images/website_icons/icon_image.h"

namespace pinnacove::web_images {

// Turns fetched bytes into a decoded icon, or nothing; DecodeWebsiteIcon in the product.
using IconDecoder =
    std::function<std::optional<DecodedWebsiteIcon>(std::span<const std::uint8_t>, const IconCandidate&)>;

inline constexpr std::size_t kMaxFetchedCandidates = 40;
inline constexpr std::size_t kCandidateFetchesInFlight = 6;
inline constexpr std::size_t kServiceFetchesInFlight = 2;
inline constexpr std::uint64_t kIconBodyLimit = 5'242'880;

// Sorts stably by declared size (larger first), kind (higher first), order (lower first);
// drops every candidate whose URL text repeats an earlier one; renumbers from 0.
void SortIconCandidates(std::vector<IconCandidate>& candidates);

// Fetches and decodes the first 40 candidates, at most 6 at once, each with Referer set to
// `referer`; a candidate must answer 2xx within 5 MiB. Pictures are decoded off the task, and
// the icons held stay within the pixel budget of HeldIcons (the lowest-ranked dropped first).
// Icons come in the order their fetches finished. Must run on a strand or a single-threaded
// executor.
framework::http::Task<std::vector<DecodedWebsiteIcon>> FetchCandidateIcons(
    std::vector<IconCandidate> candidates, std::shared_ptr<framework::http::Client> client, std::string referer,
    IconDecoder decode);

// The favicon-service candidates, at most 2 at once, without Referer; any status is decoded.
framework::http::Task<std::vector<DecodedWebsiteIcon>> FetchFaviconServiceIcons(
    std::vector<IconCandidate> candidates, std::shared_ptr<framework::http::Client> client, IconDecoder decode);

// Runs job(0) .. job(count - 1), at most `inFlight` at once, the next starting as one ends;
// returns when all have ended. Must run on a strand or a single-threaded executor.
framework::http::Task<void> RunBounded(std::size_t count, std::size_t inFlight,
                                       std::function<framework::http::Task<void>(std::size_t)> job);

}  // namespace pinnacove::web_images
