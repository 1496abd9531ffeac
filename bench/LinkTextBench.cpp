// One mesh build of the agreement dialog's link text: the display
// conversion, the layout (fixed metrics), the link indexing and the hit
// boxes. The text is the shipped dialog's first-consent text repeated to
// 3000+ shown characters, with 8 links. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "platform/base/Json.h"
#include "platform/ui/FontMetrics.h"
#include "platform/ui/LinkText.h"
#include "platform/ui/TextLayout.h"

#ifndef QUORVEL_PRIVACY_DIALOG_RESOURCE
#error "QUORVEL_PRIVACY_DIALOG_RESOURCE names the shipped dialog resource"
#endif

namespace {

using namespace platform::ui;

// The "MainContent" label's text of the shipped dialog.
std::string ShippedText() {
    std::ifstream in(QUORVEL_PRIVACY_DIALOG_RESOURCE);
    std::stringstream s;
    s << in.rdbuf();
    std::string found;
    std::function<void(const platform::Json&)> walk = [&](const platform::Json& node) {
        if (node.value("name", "") == "MainContent")
            for (const auto& c : node["components"])
                if (c.value("type", "") == "ZeltoLinkText")
                    found = c["text"].get<std::string>();
        for (const auto& child : node.value("children", platform::Json::array())) walk(child);
    };
    walk(platform::Json::parse(s.str()));
    return found;
}

constexpr std::size_t kBenchLinks = 8;
constexpr std::size_t kBenchCharacters = 3000;

// The shipped text repeated to 3000+ shown characters, its first 8 links
// kept and every later one replaced by its label.
std::string BenchText() {
    const std::string shipped = ShippedText();
    std::string repeated;
    while (DecodeUtf8(linkmarkup::PlainText(repeated)).size() < kBenchCharacters) repeated += shipped + "\n";
    std::string text;
    std::size_t at = 0;
    const auto links = linkmarkup::FindLinks(repeated);
    for (std::size_t i = 0; i < links.size(); ++i) {
        text.append(repeated, at, links[i].begin - at);
        if (i < kBenchLinks)
            text.append(repeated, links[i].begin, links[i].end - links[i].begin);
        else
            text += links[i].label;
        at = links[i].end;
    }
    text.append(repeated, at);
    return text;
}

void BM_AgreementLinkTextMeshBuild(benchmark::State& state) {
    const std::string markup = BenchText();
    FixedFontMetrics metrics;
    TextLayoutInput input;
    input.style.size = 30;
    input.rect = {-700, -2000, 1400, 4000};
    std::size_t links = 0;
    for (auto _ : state) {
        const std::string shown = linkmarkup::DisplayText(markup);
        input.text = shown;
        const TextLayoutResult layout = LayoutText(input, metrics);
        std::vector<UIVertex> vertices;
        vertices.reserve(layout.glyphs.size() * 4);
        for (const auto& glyph : layout.glyphs)
            for (const auto& corner : glyph.quad) vertices.push_back({corner, glyph.style.color});
        auto records = linkmarkup::IndexLinks(markup, static_cast<int>(vertices.size()));
        linkmarkup::ComputeBoxes(records, vertices);
        links = records.size();
        benchmark::DoNotOptimize(records);
    }
    if (links != kBenchLinks)
        state.SkipWithError("the text does not have 8 links");
    state.counters["characters"] = static_cast<double>(DecodeUtf8(linkmarkup::PlainText(markup)).size());
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_AgreementLinkTextMeshBuild)->Unit(benchmark::kMicrosecond);

// The index conversion alone on a 20000-character text with an unclosed link.
void BM_UnclosedLinkIndexing(benchmark::State& state) {
    std::string text = "<a i=usage>";
    while (text.size() < 20000) text += "<a i=x>abc ";
    for (auto _ : state) benchmark::DoNotOptimize(linkmarkup::IndexLinks(text, 80000));
}
BENCHMARK(BM_UnclosedLinkIndexing)->Unit(benchmark::kMicrosecond);

}  // namespace
