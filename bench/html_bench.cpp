// The HTML writer on one thread against md4c's own HTML renderer (md_html) in the same run: the
// notes are Markdown like bench/build_bench's (Chinese and English sentences, headings, lists,
// links between notes, a picture in every hundredth note), imported once into documents; the
// writer turns the documents into HTML, md_html the Markdown they came from. Both figures are
// megabytes of HTML written per second; the row prints the writer's over md_html's.
#include <benchmark/benchmark.h>
#include <md4c-html.h>
#include <md4c.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "mixed_text.h"
#include "base/png_encode.h"
#include "richview/core/html_writer.h"
#include "richview/core/markdown_import.h"

namespace {

using namespace brenquil;

// kNotes is the corpus size that both benchmarks share. kTarget is the lowest writer-over-md_html
// ratio for which the ratio row prints "met".
constexpr int kNotes = 3000;
constexpr double kTarget = 0.5;

struct Corpus {
  std::vector<std::string> markdown;
  std::vector<Document> docs;
};

// Builds the corpus on the first call, inside a function-local static, and returns that same
// object on every later call. Seed 18 gives the same notes on every run. Markdown and documents
// are kept at matching indices, one pair per note.
const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    bench::MixedText text(18);
    // Chooses the language by the parity of the next random number, so about half the sentences
    // are Chinese and half are English.
    const auto sentence = [&] { return text.next() % 2 ? text.chineseSentence() : text.englishSentence(); };
    // An 8x8 RGBA image with every byte set to 200, encoded once. loadFile returns it for any
    // path, so the picture reference imports without reading a file.
    const std::vector<std::uint8_t> picture = EncodePng(RgbaImage{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200)});
    MarkdownOptions options;
    options.loadFile = [&](const std::string&) -> std::optional<std::vector<std::uint8_t>> { return picture; };
    for (int i = 0; i < kNotes; ++i) {
      std::string md = "# " + text.chineseSentence() + " " + std::to_string(i) + "\n\n";
      // Each note gets 1 to 3 paragraphs, and each paragraph gets 2 to 5 sentences.
      for (std::uint32_t p = 0, n = 1 + text.next() % 3; p < n; ++p) {
        for (std::uint32_t s = 0, m = 2 + text.next() % 4; s < m; ++s) md += sentence() + " ";
        md += "\n\n";
      }
      if (text.next() % 2) {
        md += "## " + text.chineseSentence() + "\n\n";
        const bool ordered = text.next() % 2;
        for (std::uint32_t k = 0, n = 2 + text.next() % 4; k < n; ++k)
          md += (ordered ? std::to_string(k + 1) + ". " : std::string("- ")) + "**word** " + sentence() + "\n";
        md += "\n";
      }
      // About 3 in 10 notes get a link, pointing at a random earlier note n0 to n(i-1). The i > 0
      // test keeps note 0 out, since text.next() % i would divide by zero there.
      if (i > 0 && text.next() % 10 < 3) md += "另见 See also [" + text.chineseSentence() + "](../n" + std::to_string(text.next() % i) + ".md).\n\n";
      // Notes 50, 150, 250 and so on get a picture, which makes 30 pictures among 3000 notes.
      if (i % 100 == 50) md += "![picture](picture.png)\n\n";
      for (std::uint32_t s = 0, m = 1 + text.next() % 4; s < m; ++s) md += sentence() + " ";
      md += "\n";
      // The document is imported before md is moved into the markdown list, because the move
      // leaves md unusable.
      c.docs.push_back(ImportMarkdown(md, options).doc);
      c.markdown.push_back(std::move(md));
    }
    return c;
  }();
  return corpus;
}

// Links to other notes become page links, as an export resolves them.
class PageLinks : public HtmlLinkResolver {
 public:
  // Every link becomes a page link to linkText + ".html", with the third field left empty.
  HtmlLink Resolve(const std::string& linkText) override { return {HtmlLinkKind::Page, linkText + ".html", {}}; }
};
// Ignores the picture bytes and returns "picture." plus the extension, so the writer's time
// includes no picture storage.
class NoPictures : public HtmlResourceSink {
 public:
  std::string AddPicture(std::span<const std::uint8_t>, std::string_view extension) override {
    return "picture." + std::string(extension);
  }
};

// Bytes of HTML from one full pass over the notes, under the keys "writer" and "md_html". main
// divides these by the reporter's seconds per iteration.
std::map<std::string, double> g_bytesPerIteration;

void BM_HtmlWriter(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  PageLinks links;
  NoPictures pictures;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new HtmlStyles is made for each pass, so no pass carries styles over from an earlier one.
    HtmlStyles styles;
    // Reset on each pass, so after the loop it holds one pass's total rather than a sum over all
    // iterations.
    bytes = 0;
    for (const Document& doc : corpus.docs) {
      HtmlNote note;
      note.text = &doc;
      const std::string html = WriteNoteHtml(note, styles, links, pictures);
      bytes += html.size();
      benchmark::DoNotOptimize(html.data());
    }
  }
  g_bytesPerIteration["writer"] = static_cast<double>(bytes);
  // Iterations times bytes per pass feeds the library's bytes-per-second column.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HtmlWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Md4cHtml(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& md : corpus.markdown) {
      std::string html;
      // Reserves twice the Markdown's size to cut reallocations while the callback appends.
      html.reserve(md.size() * 2);
      // The callback appends each output chunk to html through the userdata pointer. The parser
      // flags enable tables and strikethrough, and the final 0 leaves the renderer flags unset.
      md_html(md.data(), static_cast<MD_SIZE>(md.size()),
              [](const MD_CHAR* text, MD_SIZE size, void* out) { static_cast<std::string*>(out)->append(text, size); },
              &html, MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH, 0);
      bytes += html.size();
      benchmark::DoNotOptimize(html.data());
    }
  }
  g_bytesPerIteration["md_html"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Md4cHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Remembers seconds per iteration of each benchmark, for the ratio row.
class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  // Records real seconds per iteration for plain iteration runs only, skipping aggregates and runs
  // with no iterations. Each entry is keyed by the full benchmark name, and the runs are then
  // passed on to the console output unchanged.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the corpus before any benchmark runs, so the Markdown import is timed by neither.
  TheCorpus();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The keys carry "/min_time:2.000" because both benchmarks set MinTime(2.0). If a filter skips
  // either one, main prints no ratio rows and returns 0.
  const auto w = reporter.seconds.find("BM_HtmlWriter/min_time:2.000"), m = reporter.seconds.find("BM_Md4cHtml/min_time:2.000");
  if (w == reporter.seconds.end() || m == reporter.seconds.end()) return 0;
  // For example, 60e6 bytes per pass at 0.2 s per iteration gives 300 MB/s.
  const double writer = g_bytesPerIteration["writer"] / w->second / 1e6;
  const double md = g_bytesPerIteration["md_html"] / m->second / 1e6;
  std::printf("\n%d notes, %.1f MB of HTML from documents, %.1f MB from md_html\n", kNotes,
              g_bytesPerIteration["writer"] / 1e6, g_bytesPerIteration["md_html"] / 1e6);
  std::printf("%-58s %8.1f MB/s\n", "HTML writer, one thread", writer);
  std::printf("%-58s %8.1f MB/s\n", "md_html on the same notes' Markdown", md);
  // For example, a writer at 300 MB/s over md_html at 200 MB/s gives 1.50, which meets the 0.50
  // target.
  const double ratio = writer / md;
  std::printf("%-58s %6.2f   (target >= %.2f: %s)\n", "HTML writer MB/s over md_html MB/s", ratio, kTarget,
              ratio >= kTarget ? "met" : "NOT met");
  // Differs from the MB/s ratio whenever the two renderers write different amounts of HTML for the
  // same notes.
  std::printf("%-58s %6.2f\n", "the same notes: md_html time over writer time", m->second / w->second);
  return 0;
}
