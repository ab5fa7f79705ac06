// libFuzzer target: any text through the website readers: the page parse (with its HTML
// parser, selectors, collectors and patterns), the Link header, manifest and browserconfig
// readers and both text scanners. Nothing may crash, leak, overflow or take long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web_images/website_icons/asset_scans.h"
#include "web_images/website_icons/declared_icons.h"
#include "web_images/website_icons/website_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pinnacove::web_images;
    static const WebUrl base = *pinnacove::framework::http::ParseWebUrl("https://site.test/a/page.html");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = Utf8Lossy(bytes);
    WebsiteDocument document = ParseWebsiteDocument(text, base);
    ParseLinkHeaderIcons({std::string(bytes)}, base, document.manifestUrls, document.candidates);
    (void)ParseManifestIcons(bytes, base, document.candidates.size());
    (void)ParseBrowserconfigIcons(bytes, base, 3);
    std::vector<IconCandidate> candidates;
    ScanCssIconUrls(text, base, candidates, 2);
    ScanScriptIconAssets(text, base, candidates);
    return 0;
}
