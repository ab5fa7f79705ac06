/*
 * Turns the JSON answer of a release endpoint into a ReleaseManifest and fills the placeholders of
 * endpoint URLs. Parsing reads the general fields first, then picks one download: the first
 * platform key that has an entry, or else the document's top level. Both places go through the
 * same reader, so a download always has a URL and a signature text. The first malformed field that
 * is read ends the parsing with an error; nothing is returned in part.
 */
#include "updater/service/manifest.h"

#include <nlohmann/json.hpp>

namespace pinnacove::updater {
namespace {
using nlohmann::json;

// Has three outcomes: an error for a value of another type, an empty optional for a missing or
// null member, and otherwise the text, which may be empty. Callers therefore test the Result first
// and the optional inside it second.
Result<std::optional<std::string>> OptionalText(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return Err(std::string("the release manifest's `") + name + "` is not a text");
    return std::optional<std::string>(it->get<std::string>());
}

struct Download {
    std::string url;
    std::string signature;
};

// `where` only names the place in the error texts.
Result<Download> ReadDownload(const json& object, const std::string& where) {
    auto url = OptionalText(object, "url");
    if (!url) return std::move(url).takeError();
    auto signature = OptionalText(object, "signature");
    if (!signature) return std::move(signature).takeError();
    if (!*url) return Err("the release manifest has no `url` for " + where);
    if (!*signature) return Err("the release manifest has no `signature` for " + where);
    return Download{std::move(**url), std::move(**signature)};
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a value that itself contains `from` cannot
    // make the loop endless.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

Result<ReleaseManifest> ParseReleaseManifest(std::string_view body, std::span<const std::string> platformKeys) {
    // The false turns exceptions off; bad JSON then gives a discarded value, which is tested next.
    const json document = json::parse(body, nullptr, false);
    if (document.is_discarded()) return Err("the release manifest is not JSON");
    if (!document.is_object()) return Err("the release manifest is not a JSON object");
    ReleaseManifest manifest;
    auto version = OptionalText(document, "version");
    if (!version) return std::move(version).takeError();
    // `name` is consulted only when `version` is missing or null; a `version` of the wrong type
    // has already failed above.
    if (!*version) {
        version = OptionalText(document, "name");
        if (!version) return std::move(version).takeError();
    }
    if (!*version) return Err("the release manifest has no `version`");
    manifest.version = std::move(**version);
    auto notes = OptionalText(document, "notes");
    if (!notes) return std::move(notes).takeError();
    manifest.notes = std::move(*notes);
    auto pubDate = OptionalText(document, "pub_date");
    if (!pubDate) return std::move(pubDate).takeError();
    // A missing date is fine, but one that cannot be parsed refuses the whole manifest.
    if (*pubDate) {
        auto date = ParseRfc3339(**pubDate);
        if (!date) return std::move(date).takeError();
        manifest.pubDate = *date;
    }

    // Empty means that no platform key matched; a held error means that an entry matched but is
    // unusable. Only the first case falls back to the top level.
    std::optional<Result<Download>> download;
    if (const auto platforms = document.find("platforms"); platforms != document.end() && !platforms->is_null()) {
        if (!platforms->is_object()) return Err("the release manifest's `platforms` is not an object");
        // The order of the keys is their priority. With the keys a and b and entries for both, a
        // is taken, and if a lacks its signature the result is an error, not b.
        for (const std::string& key : platformKeys) {
            const auto entry = platforms->find(key);
            if (entry == platforms->end()) continue;
            if (!entry->is_object()) return Err("the release manifest's platform `" + key + "` is not an object");
            download = ReadDownload(*entry, "platform `" + key + "`");
            break;
        }
    }
    if (!download) {
        // With just one of the two members present, ReadDownload is left to name the missing one.
        if (!document.contains("url") && !document.contains("signature")) {
            std::string keys;
            for (const std::string& key : platformKeys) keys += (keys.empty() ? "`" : ", `") + key + "`";
            return Err("the release manifest has no platform entry for " + keys + " and no top-level `url`");
        }
        download = ReadDownload(document, "the release");
    }
    if (!*download) return std::move(*download).takeError();
    manifest.url = std::move(download->value().url);
    manifest.signature = std::move(download->value().signature);
    return manifest;
}

std::string FillEndpointPlaceholders(std::string url, const PlaceholderValues& values) {
    const std::pair<const char*, const std::string*> names[] = {{"current_version", &values.currentVersion},
                                                                {"target", &values.target},
                                                                {"arch", &values.arch},
                                                                {"bundle_type", &values.bundleType}};
    // Each name is replaced in three spellings: plain braces, then the percent-encoded braces in
    // upper and in lower case. With the target windows, both {{target}} and %7B%7Btarget%7D%7D
    // become windows.
    for (const auto& [name, value] : names) {
        ReplaceAll(url, "{{" + std::string(name) + "}}", *value);
        ReplaceAll(url, "%7B%7B" + std::string(name) + "%7D%7D", *value);
        ReplaceAll(url, "%7b%7b" + std::string(name) + "%7d%7d", *value);
    }
    return url;
}

}  // namespace pinnacove::updater
