#pragma once
// The release manifest a release endpoint answers, and the placeholders of endpoint URLs.
//   {"version": "1.3.0" (or "name"), "notes": "...", "pub_date": "<RFC 3339>",
//    "platforms": {"windows-x86_64-nsis": {"url": "...", "signature": "<base64 .minisig>"}},
//    "url": "...", "signature": "..."}
// The platform entry is looked up by each of the given keys in order; without one, the
// top-level "url" and "signature" are the download.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/service/update_date.h"

namespace pinnacove::updater {

struct ReleaseManifest {
    std::string version;
    std::optional<std::string> notes;
    std::optional<UpdateDate> pubDate;
    std::string url;
    std::string signature;  // base64 of the installer's minisign signature file
};

Result<ReleaseManifest> ParseReleaseManifest(std::string_view body, std::span<const std::string> platformKeys);

struct PlaceholderValues {
    std::string currentVersion;
    std::string target;
    std::string arch;
    std::string bundleType;
};

// Replaces "{{current_version}}", "{{target}}", "{{arch}}" and "{{bundle_type}}", also in their
// percent-encoded forms ("%7B%7Btarget%7D%7D", either case of the hex digits).
std::string FillEndpointPlaceholders(std::string url, const PlaceholderValues& values);

}  // namespace pinnacove::updater
