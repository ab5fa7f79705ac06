#include "web_images/website_icons/icon_patterns.h"

#include <re2/re2.h>

#include <string>

#include "base/fatal.h"

namespace pinnacove::web_images {
namespace {

// Unicode white space as RE2 spells it (RE2's own \s is ASCII only).
#define WS "[\\t-\\r\\x{85}\\p{Z}]"

const re2::RE2& Compile(const char* text, const char* failure) {
    // Leaked on purpose: shared by every thread until the process ends.
    auto* pattern = new re2::RE2(text, re2::RE2::Quiet);
    FatalIf(!pattern->ok(), failure);
    return *pattern;
}

}  // namespace

const re2::RE2& CssUrlPattern() {
    static const re2::RE2& pattern =
        Compile("(?is)url\\(" WS "*[\"']?([^\\)\"']+)[\"']?" WS "*\\)", "valid CSS URL regex");
    return pattern;
}

const re2::RE2& IconAssetPattern() {
    static const re2::RE2& pattern = Compile(
        "(?is)[\"']([^\"']*(?:favicon|logo|site-icon|site-mark|brand-mark|brand-logo|app-icon)[^\"']*"
        "\\.(?:svg|png|webp|ico|avif|jpe?g)(?:\\?[^\"']*)?)[\"']",
        "valid frontend icon asset regex");
    return pattern;
}

const re2::RE2& InlineSvgPattern() {
    static const re2::RE2& pattern =
        Compile("(?is)(<svg\\b[^>]*(?:logo|brand|site-icon)[^>]*>.*?</svg>)", "valid frontend inline SVG regex");
    return pattern;
}

const re2::RE2& LocationCallPattern() {
    static const re2::RE2& pattern = Compile("(?is)(?:(?:window|document|top|self)" WS "*\\." WS "*)?location" WS
                                             "*\\." WS "*(?:assign|replace)" WS "*\\(" WS "*[\"']([^\"']+)[\"']",
                                             "valid JavaScript location call regex");
    return pattern;
}

const re2::RE2& LocationAssignmentPattern() {
    static const re2::RE2& pattern = Compile("(?is)(?:(?:window|document|top|self)" WS "*\\." WS "*)?location(?:" WS
                                             "*\\." WS "*href)?" WS "*=" WS "*[\"']([^\"']+)[\"']",
                                             "valid JavaScript location assignment regex");
    return pattern;
}

const re2::RE2& MetaRefreshPattern() {
    static const re2::RE2& pattern =
        Compile("(?is)(?:^|;)" WS "*url" WS "*=" WS "*[\"']?([^\"';]+)", "valid meta refresh regex");
    return pattern;
}

const re2::RE2& LinkHeaderPattern() {
    static const re2::RE2& pattern =
        Compile("(?is)<([^>]+)>" WS "*;" WS "*[^,]*?rel" WS "*=" WS "*[\"']?([^\"';,]+)", "valid Link header regex");
    return pattern;
}

const re2::RE2& BrowserconfigImagePattern() {
    static const re2::RE2& pattern =
        Compile("(?is)<(?:square\\p{Nd}+x\\p{Nd}+logo|image)[^>]+src" WS "*=" WS "*[\"']([^\"']+)",
                "valid browser config image regex");
    return pattern;
}

bool FindPattern(const re2::RE2& pattern, std::string_view subject, std::size_t from, PatternMatch& match) {
    if (from > subject.size()) return false;
    const int groupCount = pattern.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(groupCount) + 1);
    const re2::StringPiece text(subject.data(), subject.size());
    if (!pattern.Match(text, from, subject.size(), re2::RE2::UNANCHORED, pieces.data(), groupCount + 1)) return false;
    match.begin = static_cast<std::size_t>(pieces[0].data() - subject.data());
    match.end = match.begin + pieces[0].size();
    match.groups.clear();
    for (int i = 1; i <= groupCount; ++i) {
        const re2::StringPiece& piece = pieces[static_cast<std::size_t>(i)];
        match.groups.emplace_back(piece.data() ? std::string_view(piece.data(), piece.size()) : std::string_view());
    }
    return true;
}

std::vector<PatternMatch> FindAllPatterns(const re2::RE2& pattern, std::string_view subject) {
    std::vector<PatternMatch> matches;
    std::size_t from = 0;
    PatternMatch match;
    while (FindPattern(pattern, subject, from, match)) {
        // None of the patterns matches the empty text; the guard keeps a future one from looping.
        from = match.end > match.begin ? match.end : match.end + 1;
        matches.push_back(match);
    }
    return matches;
}

}  // namespace pinnacove::web_images
