// Benchmark, not a test: `ParseWebsiteDocument` over a 2 MiB page shaped like a large
// portal's front page: a long head of meta and link tags (icons, preloads, stylesheets, a
// manifest, a browserconfig), inline CSS and JavaScript, JSON-LD blocks, and a body of deeply
// nested sections full of images with srcsets, inline SVG drawings, style attributes and
// noscript fallbacks. Prints each run, the median and the goal (50 ms); exits 1 when the
// median misses it. A page of nothing but short elements is timed beside it for comparison.
// A Release build gives the numbers that count (scripts/bench-website-icons).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "framework/http/web_url.h"
#include "web_images/website_icons/html_tree.h"
#include "web_images/website_icons/website_document.h"

namespace {

using pinnacove::framework::http::WebUrl;
using pinnacove::web_images::ParseWebsiteDocument;
using pinnacove::web_images::WebsiteDocument;

constexpr std::size_t kPageBytes = 2 * 1024 * 1024;
constexpr double kGoalMs = 50;

std::string N(std::size_t i) {
    return std::to_string(i);
}

std::string Head() {
    std::string head =
        "<!DOCTYPE html><html lang=zh-CN><head><meta charset=utf-8>"
        "<title>  示例门户 - Example Portal  </title>"
        "<meta name=viewport content='width=device-width,initial-scale=1'>"
        "<base href='/portal/'>"
        "<link rel=manifest href=/site.webmanifest>"
        "<meta name=msapplication-config content=/tiles/browserconfig.xml>"
        "<meta property='og:image' content='https://cdn.example.test/share/og-1200.png'>"
        "<meta name='twitter:image' content='/share/twitter.png'>"
        "<meta itemprop=logo content='/brand/logo-itemprop.svg'>";
    for (int i = 0; i < 6; ++i)
        head += "<link rel=icon type=image/png sizes=" + N(16 << i) + "x" + N(16 << i) + " href=/icons/favicon-" +
                N(16 << i) + ".png>";
    head += "<link rel=apple-touch-icon href=/icons/apple-180.png sizes=180x180>";
    head += "<link rel=mask-icon href=/icons/mask.svg color=#333>";
    for (int i = 0; i < 40; ++i) {
        head += "<meta name='app:key-" + N(i) + "' content='value " + N(i) + " with some words in it'>";
        head += "<link rel=preconnect href='https://cdn" + N(i) + ".example.test'>";
        head += "<link rel=stylesheet href='/assets/css/chunk-" + N(i) + ".css?v=" + N(i * 7919) + "'>";
        head += "<link rel=preload as=image href='/assets/img/hero-" + N(i) + ".webp' imagesrcset='/assets/img/hero-" +
                N(i) + "@2x.webp 2x'>";
    }
    head += "<link rel=preload as=image href=/assets/img/site-logo.svg title='brand logo'>";
    // A large inline stylesheet: many rules, some background pictures, a few of them logos.
    head += "<style>";
    for (int i = 0; i < 1500; ++i) {
        head += ".c" + N(i) + " .item-" + N(i) + ">a:hover{color:#" + N(100000 + i) +
                ";margin:0 4px;padding:2px 8px;border:1px solid rgba(0,0,0,.1)}";
        if (i % 25 == 0) head += ".card-" + N(i) + "{background:url(\"/assets/bg/pattern-" + N(i) + ".png\") repeat}";
        if (i % 300 == 0)
            head += ".header-logo-" + N(i) + "{background-image:url(/assets/brand/logo-" + N(i) + ".png)}";
    }
    head += "</style>";
    // Inline JavaScript: a large bundle (longer than the redirect scan reads) and small ones.
    head += "<script>window.__APP_STATE__={";
    for (int i = 0; i < 2500; ++i)
        head += "\"k" + N(i) + "\":{\"id\":" + N(i) + ",\"name\":\"item " + N(i) + "\",\"href\":\"/item/" + N(i) +
                "\",\"tags\":[\"a\",\"b\"]},";
    head += "\"end\":true};function go(){window.location.href='/elsewhere'}</script>";
    for (int i = 0; i < 20; ++i)
        head += "<script>(function(){var t" + N(i) +
                "=Date.now();window.dataLayer=window.dataLayer||[];"
                "dataLayer.push({event:'load-" +
                N(i) + "',t:t" + N(i) + "});})();</script>";
    for (int i = 0; i < 30; ++i) head += "<script src='/assets/js/chunk-" + N(i) + ".js' defer></script>";
    head +=
        R"(<script type="application/ld+json">{"@context":"https://schema.org","@type":"Organization",)"
        R"("name":"Example","url":"https://example.test/","logo":{"@type":"ImageObject","url":"/brand/ld-logo.png",)"
        R"("width":512,"height":512},"sameAs":["https://a.test","https://b.test"]}</script>)";
    head += R"(<script type="application/ld+json">{"@context":"https://schema.org","@graph":[)";
    for (int i = 0; i < 200; ++i)
        head += R"({"@type":"Product","name":"P)" + N(i) + R"(","image":"/p/)" + N(i) +
                R"(.jpg","brand":{"@type":"Brand","name":"B)" + N(i) + R"("}},)";
    head += R"({"@type":"WebSite","publisher":{"logo":"/brand/publisher.png"}}]}</script>)";
    head += "</head>";
    return head;
}

// One section of the body: a nesting of divs twelve deep with a card list at the bottom.
std::string Section(std::size_t n) {
    std::string s = "<section class='feed s" + N(n) + "' data-index=" + N(n) + ">";
    for (int d = 0; d < 12; ++d) s += "<div class='wrap level-" + N(d) + "'>";
    for (int c = 0; c < 6; ++c) {
        const std::string id = N(n * 6 + c);
        s += "<article class=card><a href='/article/" + id + "' title='Article " + id + "'><img src='/thumbs/" + id +
             ".jpg' srcset='/thumbs/" + id + "@2x.jpg 2x, /thumbs/" + id +
             "@3x.jpg 3x' width=240 height=135 alt='缩略图 " + id +
             "' loading=lazy></a>"
             "<h3 style='color:#222;font-weight:600'>Headline number " +
             id +
             " with a few more words</h3><p>Body text of the card, long enough to be a real paragraph of "
             "a news feed, with <b>bold</b>, <i>italic</i> and <span class=tag>tags</span>.</p>"
             "<ul><li><a href='/tag/a'>a</a></li><li><a href='/tag/b'>b</a></li></ul></article>";
    }
    if (n % 10 == 0)
        s += "<svg class=icon width=24 height=24 viewBox='0 0 24 24'><path d='M12 2L2 7l10 5 10-5-10-5z'/></svg>";
    if (n % 50 == 0)
        s += "<noscript><img class=site-logo src='/brand/noscript-" + N(n) + ".png'><img src=/pixel.gif></noscript>";
    if (n % 40 == 0) s += "<div class=banner style=\"background-image:url('/banners/" + N(n) + ".jpg')\">ad</div>";
    for (int d = 0; d < 12; ++d) s += "</div>";
    s += "</section>";
    return s;
}

std::string Page() {
    std::string page = Head();
    page +=
        "<body><header><a class=brand href=/><img class=site-logo id=logo src=/brand/logo.svg "
        "srcset='/brand/logo-256.png 256w, /brand/logo-512.png 512w' alt=Example></a>"
        "<svg class=logo viewBox='0 0 100 20'><title>Example logo</title><rect width=100 height=20 fill=#c00/>"
        "</svg></header><main>";
    const std::string tail = "</main><footer><p>© Example</p></footer></body></html>";
    for (std::size_t n = 0; page.size() + tail.size() < kPageBytes; ++n) page += Section(n);
    page += tail;
    return page;
}

// This thread's processor time in milliseconds: unlike the wall clock, other processes on a
// loaded machine do not stretch it.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Page faults this thread has taken: a parse that gets its memory fresh from the system pays
// one per page, which on some virtual machines costs more than the parsing itself.
long ThreadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct Medians {
    double wall = 0, cpu = 0;
    long faults = 0;
};

// The same reader over `page`: prints each run and returns the medians of the runs after the
// first (which also compiles the shared expressions and takes the parser's memory from the
// system).
Medians MedianParseMs(const char* name, const std::string& page, const WebUrl& url, WebsiteDocument& document) {
    constexpr int kRuns = 11;
    std::vector<double> walls, cpus;
    std::vector<long> faults;
    for (int run = 0; run <= kRuns; ++run) {
        const long faultsStart = ThreadFaults();
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        document = ParseWebsiteDocument(page, url);
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ThreadCpuMs() - cpuStart;
        const long faulted = ThreadFaults() - faultsStart;
        std::printf("%s run %d: %.1f ms (processor %.1f ms, %ld page faults)%s\n", name, run, wall, cpu, faulted,
                    run == 0 ? " (first)" : "");
        if (run == 0) continue;
        walls.push_back(wall);
        cpus.push_back(cpu);
        faults.push_back(faulted);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::sort(faults.begin(), faults.end());
    const Medians medians{walls[walls.size() / 2], cpus[cpus.size() / 2], faults[faults.size() / 2]};
    std::printf("%s: median %.1f ms (best %.1f, worst %.1f), processor time median %.1f ms, %ld page faults\n", name,
                medians.wall, walls.front(), walls.back(), medians.cpu, medians.faults);
    return medians;
}

}  // namespace

int main() {
    auto url = pinnacove::framework::http::ParseWebUrl("https://www.example.test/portal/index.html");
    if (!url) {
        std::fprintf(stderr, "bad page URL: %s\n", url.error().c_str());
        return 2;
    }
    const std::string page = Page();
    std::printf("portal page: %.2f MiB\n", page.size() / 1048576.0);
    WebsiteDocument document;
    const Medians portal = MedianParseMs("portal", page, *url, document);
    // A parse that found nothing would time the wrong thing.
    if (document.title != "示例门户 - Example Portal" || document.candidates.size() < 20 ||
        document.stylesheetUrls.empty() || document.scriptUrls.empty() || document.manifestUrls.empty()) {
        std::fprintf(stderr, "unexpected document: title '%s', %zu candidates\n", document.title.c_str(),
                     document.candidates.size());
        return 2;
    }
    std::printf("portal found: %zu candidates, %zu manifests, %zu stylesheets, %zu scripts\n",
                document.candidates.size(), document.manifestUrls.size(), document.stylesheetUrls.size(),
                document.scriptUrls.size());

    // The baseline of the same moment: the HTML parser alone building the portal page's tree.
    std::vector<double> treeCpus;
    for (int run = 0; run < 11; ++run) {
        const double cpuStart = ThreadCpuMs();
        if (!pinnacove::web_images::HtmlTree::ParseDocument(page)) return 2;
        treeCpus.push_back(ThreadCpuMs() - cpuStart);
    }
    std::sort(treeCpus.begin(), treeCpus.end());
    const double treeCpu = treeCpus[treeCpus.size() / 2];

    // For comparison: the densest markup a page is likely to have, short elements only (about
    // 95,000 of them, a quarter images, a quarter styled).
    std::string densePage = "<html><head><title>Dense</title></head><body>";
    while (densePage.size() < kPageBytes)
        densePage += "<div class=item><a href='/p'>text</a><img src=/a.png><span style='color:red'>x</span></div>";
    const Medians dense = MedianParseMs("dense", densePage, *url, document);

    // The goal is judged on processor time, which the load of other processes stretches far
    // less than the wall clock.
    const bool met = portal.cpu < kGoalMs;
    std::printf(
        "parse_website_document, 2 MiB portal page: median %.1f ms, processor time %.1f ms (goal %.0f ms): %s\n",
        portal.wall, portal.cpu, kGoalMs, met ? "met" : "MISSED");
    std::printf("  of which the HTML parser building the tree alone: processor time %.1f ms\n", treeCpu);
    std::printf("parse_website_document, 2 MiB dense page: median %.1f ms, processor time %.1f ms (for comparison)\n",
                dense.wall, dense.cpu);
    return met ? 0 : 1;
}
