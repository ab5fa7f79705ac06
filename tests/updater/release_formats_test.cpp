// Versions, publication dates, release manifests and endpoint placeholders.
#include <gtest/gtest.h>

#include "updater/service/manifest.h"
#include "updater/service/semver.h"
#include "updater/service/update_date.h"

namespace pinnacove::updater {
namespace {

int Order(const char* a, const char* b) {
    auto left = ParseSemver(a);
    auto right = ParseSemver(b);
    EXPECT_TRUE(left) << a;
    EXPECT_TRUE(right) << b;
    // 99 matches no expected order, so a version that fails to parse also fails the comparison
    // instead of passing as equal.
    return left && right ? CompareSemver(*left, *right) : 99;
}

TEST(Semver, OrdersByNumbersThenPreReleases) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Numbers compare by value, so 1.10.0 is above 1.9.9 and beta.11 above beta.2, where a text
    // comparison would say the opposite. A pre-release is below its release, a shorter list below
    // a longer one that starts the same, and a numeric part below a textual one. Build data after
    // the plus sign does not count.
    const Case cases[] = {
        {"1.3.0", "1.2.0", 1},
        {"1.2.0", "1.2.0", 0},
        {"1.10.0", "1.9.9", 1},
        {"2.0.0", "10.0.0", -1},
        {"1.3.0-alpha", "1.3.0", -1},
        {"1.3.0-alpha", "1.3.0-alpha.1", -1},
        {"1.3.0-alpha.1", "1.3.0-alpha.beta", -1},
        {"1.3.0-alpha.beta", "1.3.0-beta", -1},
        {"1.3.0-beta.2", "1.3.0-beta.11", -1},
        {"1.3.0-rc.1", "1.3.0", -1},
        {"1.3.0+build.5", "1.3.0+build.9", 0},
        {"1.3.0-1", "1.3.0-a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Order(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // The swapped pair must give the opposite sign, which catches a comparison that is right
        // in one direction only.
        EXPECT_EQ(Order(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(Semver, RefusesWhatIsNotAVersion) {
    // Nothing is trimmed or repaired: a leading "v", a trailing blank, a leading zero and an empty
    // part are all refused. The last text is larger than a 64-bit number can hold and must fail
    // rather than wrap around.
    for (const char* text : {"", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01",
                             "1.2.3+", "1.2.3 ", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(ParseSemver(text)) << text;
    }
    auto full = ParseSemver("1.2.3-rc.1+sha.abc");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->patch, 3u);
    // The pre-release is split at its dots and its parts stay texts, even "1", while the build
    // data is kept as one string.
    EXPECT_EQ(full->preRelease, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(full->build, "sha.abc");
}

TEST(UpdateDate, KeepsTheOffsetAndWritesTheStoredForm) {
    // The clock time is not converted to UTC: 23:59:59.5 at +08:00 keeps its hour and its offset.
    // The stored form writes the hour without a leading zero, the offset with seconds, and at
    // least one digit of fraction. Trailing zeros go, so .120 becomes .12, and digits after the
    // ninth are cut without rounding.
    const std::pair<const char*, const char*> cases[] = {
        {"2025-01-31T08:05:09Z", "2025-01-31 8:05:09.0 +00:00:00"},
        {"2025-03-01T23:59:59.5+08:00", "2025-03-01 23:59:59.5 +08:00:00"},
        {"2024-02-29t00:00:00.120z", "2024-02-29 0:00:00.12 +00:00:00"},
        {"2025-06-10 12:30:00.000000001-05:30", "2025-06-10 12:30:00.000000001 -05:30:00"},
        {"2025-06-10T12:30:00.1234567891+00:00", "2025-06-10 12:30:00.123456789 +00:00:00"},
    };
    for (const auto& [text, written] : cases) {
        auto date = ParseRfc3339(text);
        ASSERT_TRUE(date) << text << ": " << date.error();
        EXPECT_EQ(FormatUpdateDate(*date), written) << text;
    }
    // The offset is required and needs its colon, a dot needs digits after it, and nothing may
    // follow. Days are checked against the year: February 29 is refused for 2025 but accepted for
    // 2024 above.
    for (const char* text :
         {"2025-01-31", "2025-01-31T08:05:09", "2025-02-29T00:00:00Z", "2025-13-01T00:00:00Z", "2025-01-31T24:00:00Z",
          "2025-01-31T08:05:09.Z", "2025-01-31T08:05:09+0800", "2025-01-31T08:05:09Z junk", "31.01.2025 08:05"}) {
        EXPECT_FALSE(ParseRfc3339(text)) << text;
    }
}

// The order is the order of preference, the installer-specific key before the general one. The
// error for a missing platform lists the keys in this order too.
const std::vector<std::string> kKeys = {"windows-x86_64-nsis", "windows-x86_64"};

TEST(ReleaseManifest, PicksThePlatformEntryInOrderOfKeys) {
    struct Case {
        const char* name;
        const char* body;
        const char* url;
    };
    // The first body lists the general target before the installer kind, so the choice follows the
    // keys and not the order in the document. An entry for another platform is passed over in
    // favour of the top-level url. The last body has no `version`, and its `name` is taken as the
    // version.
    const Case cases[] = {
        {"installer kind first",
         R"({"version":"1.3.0","platforms":{"windows-x86_64":{"url":"https://h/b","signature":"s2"},
             "windows-x86_64-nsis":{"url":"https://h/a","signature":"s1"}},"url":"https://h/top","signature":"s3"})",
         "https://h/a"},
        {"then the plain target",
         R"({"version":"1.3.0","platforms":{"windows-x86_64":{"url":"https://h/b","signature":"s2"}}})", "https://h/b"},
        {"then the top level", R"({"version":"1.3.0","platforms":{"linux-x86_64":{"url":"x","signature":"y"}},
             "url":"https://h/top","signature":"s3"})",
         "https://h/top"},
        {"no platforms at all", R"({"name":"1.3.0","url":"https://h/top","signature":"s3"})", "https://h/top"},
    };
    for (const Case& c : cases) {
        auto manifest = ParseReleaseManifest(c.body, kKeys);
        ASSERT_TRUE(manifest) << c.name << ": " << manifest.error();
        EXPECT_EQ(manifest->url, c.url) << c.name;
        EXPECT_EQ(manifest->version, "1.3.0") << c.name;
    }
}

TEST(ReleaseManifest, ReadsNotesAndDateAndNamesWhatIsMissing) {
    // The unknown member `extra` does not make the parse fail, so a manifest may carry more than
    // is read here.
    auto full = ParseReleaseManifest(
        R"({"version":"1.3.0","name":"ignored","notes":"修复","pub_date":"2025-03-01T23:59:59.5+08:00",
            "platforms":{"windows-x86_64":{"url":"https://h/a","signature":"c2ln"}},"extra":1})",
        kKeys);
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->notes, "修复");
    ASSERT_TRUE(full->pubDate);
    // The offset is kept in seconds east of UTC, so +08:00 is 28800.
    EXPECT_EQ(full->pubDate->offsetSeconds, 8 * 3600);
    EXPECT_EQ(full->signature, "c2ln");

    // The messages are compared in full. Where the fault is a single field, the rest of the body
    // is complete, so no other check can answer first. A `platforms` of the wrong type is refused
    // even though a usable top-level url and signature are present.
    const std::pair<const char*, const char*> wrong[] = {
        {"[]", "the release manifest is not a JSON object"},
        {"{", "the release manifest is not JSON"},
        {R"({"url":"u","signature":"s"})", "the release manifest has no `version`"},
        {R"({"version":3,"url":"u","signature":"s"})", "the release manifest's `version` is not a text"},
        {R"({"version":"1.3.0"})",
         "the release manifest has no platform entry for `windows-x86_64-nsis`, `windows-x86_64` and no top-level "
         "`url`"},
        {R"({"version":"1.3.0","platforms":{"windows-x86_64":{"url":"https://h/a"}}})",
         "the release manifest has no `signature` for platform `windows-x86_64`"},
        {R"({"version":"1.3.0","url":"https://h/a"})", "the release manifest has no `signature` for the release"},
        {R"({"version":"1.3.0","pub_date":"yesterday","url":"u","signature":"s"})",
         "invalid publication date `yesterday`: expected YYYY-MM-DD"},
        {R"({"version":"1.3.0","platforms":[],"url":"u","signature":"s"})",
         "the release manifest's `platforms` is not an object"},
    };
    for (const auto& [body, error] : wrong) {
        auto manifest = ParseReleaseManifest(body, kKeys);
        ASSERT_FALSE(manifest) << body;
        EXPECT_EQ(manifest.error(), error) << body;
    }
}

TEST(EndpointPlaceholders, FillsPlainAndPercentEncodedForms) {
    // The values stand in the order current version, target, architecture and bundle type, as the
    // filled URLs show.
    const PlaceholderValues values{"1.2.0", "windows", "x86_64", "nsis"};
    EXPECT_EQ(FillEndpointPlaceholders("https://h/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", values),
              "https://h/windows/x86_64/1.2.0?k=nsis");
    // The braces may arrive percent-encoded, with the hex digits in either case.
    EXPECT_EQ(
        FillEndpointPlaceholders("https://h/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/%7B%7Bcurrent_version%7D%7D", values),
        "https://h/windows-x86_64/1.2.0");
    // A repeated placeholder is filled at each place, and an unknown name stays in the URL as
    // written.
    EXPECT_EQ(FillEndpointPlaceholders("https://h/{{target}}{{target}}/{{unknown}}", values),
              "https://h/windowswindows/{{unknown}}");
}

}  // namespace
}  // namespace pinnacove::updater
