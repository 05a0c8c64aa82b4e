// The search rows of the performance table: a book of 100,000 notes of mixed Chinese and
// English text, its index built, stored, loaded and searched, each figure beside a baseline
// measured in the same run. Run through bench/run:
//   search_bench [--notes N] [Google Benchmark flags]
//   search_bench --sizes [--notes N]   the index's size with other storage settings
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "bench/book_writer.h"
#include "bench/index_variants.h"
#include "bench/mixed_text.h"
#include "bench/search_book.h"
#include "bench/table_reporter.h"
#include "book/core/book_header.h"
#include "book/core/toc.h"
#include "search/core/book_notes.h"
#include "search/core/index_format.h"
#include "search/core/index_member.h"
#include "search/core/index_writer.h"
#include "search/core/scan_search.h"
#include "search/core/search_index.h"
#include "search/core/snippet.h"
#include "search/core/tokenizer.h"

namespace {

using namespace brenquil;
using namespace brenquil::bench;

constexpr std::size_t kAverageNoteBytes = 360;
constexpr std::size_t kTop = 50;

SearchBook gBook;
std::vector<std::uint8_t> gIndex;
std::string gBookBytes;
std::unique_ptr<TMemoryStream> gStream;
std::unique_ptr<TArchiver> gArchive;  // the book as the reader holds it open
std::map<std::string, std::size_t> gEntry;
std::size_t gHits = 0;
std::size_t gDeflatedSize = 0;  // the index member's size were it deflated
bool gSameHits = false;

// The book with the index that the build figure made, opened once.
void EnsureBook() {
  if (gArchive) return;
  if (gIndex.empty()) {  // the build figure was filtered out
    SearchIndexWriter writer;
    for (const NoteText& note : gBook.texts) writer.add(note);
    gIndex = writer.finish();
  }
  gBookBytes = WriteSearchBook(gBook, gIndex);
  gStream = std::make_unique<TMemoryStream>(gBookBytes);
  gArchive = std::make_unique<TArchiver>();
  gArchive->OpenArchive(*gStream, false);
  gArchive->Password = ParseBookHeader(gArchive->GetFileComment()).archivePassword;
  for (std::size_t i = 0; i < gBook.toc.size(); ++i) gEntry.emplace(gBook.toc[i].data.NoteId, i);
}

// Snippets for the hits, from their notes read out of the book, as the reader and the tool
// make them.
std::size_t SnippetsFromBook(const SearchResult& result, TextMatcher& matcher) {
  std::size_t chars = 0;
  for (const SearchHit& hit : result.hits)
    chars += NoteSnippet(matcher, ReadBookNote(*gArchive, gBook.toc[gEntry.at(hit.noteId)].data).text, {}).size();
  return chars;
}

void BuildIndex(benchmark::State& state) {
  for (auto _ : state) {
    SearchIndexWriter writer;
    for (const NoteText& note : gBook.texts) writer.add(note);
    gIndex = writer.finish();
  }
}

// The tokenizer alone over the same texts: what building costs before SQLite stores a token.
void TokenizeOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t tokens = 0;
    for (const NoteText& note : gBook.texts)
      for (const std::string* text : {&note.title, &note.body, &note.popup})
        ForEachToken(*text, TokenizeMode::Document, [&](const Token&) { return ++tokens, true; });
    benchmark::DoNotOptimize(tokens);
  }
}

// The index member read and opened, as at the first search. Its baseline: the same member
// deflated, as the book stored it before the index grew past kDeflatedIndexLimit.
void LoadIndex(benchmark::State& state, bool deflated) {
  EnsureBook();
  TArchiver* book = gArchive.get();
  const std::string db(gIndex.begin(), gIndex.end());
  TMemoryStream other;
  TArchiver deflatedBook;
  if (deflated) {
    WriteBookArchive(other, "", "deflated", {{kSearchIndexMember, &db, 1}});
    gDeflatedSize = static_cast<std::size_t>(other.Size());
    other.SetPosition(0);
    deflatedBook.OpenArchive(other, false);
    deflatedBook.Password = "deflated";
    book = &deflatedBook;
  }
  for (auto _ : state) {
    SearchIndex index(ReadSearchIndexMember(*book));
    benchmark::DoNotOptimize(index.noteCount());
  }
}

// What opening the book costs the reader before any search: the archive, its header,
// "[st].txt" and the outline.
void OpenBook(benchmark::State& state) {
  EnsureBook();
  for (auto _ : state) {
    TArchiver book;
    book.OpenArchive(*gStream, false);
    book.Password = ParseBookHeader(book.GetFileComment()).archivePassword;
    std::string st;
    book.ExtractToString("[st].txt", st);
    const StTxt lines = ParseStTxt(st);
    benchmark::DoNotOptimize(BuildToc(lines.lines, FirstTocLine(310)).nodes.size());
  }
}

void QueryIndex(benchmark::State& state, bool snippets) {
  EnsureBook();
  SearchIndex index(ReadSearchIndexMember(*gArchive));
  SearchOptions options;
  options.limit = kTop;
  for (auto _ : state) {
    const Query query = ParseQuery(kCommonChineseWord);
    const SearchResult result = index.search(query, options);
    TextMatcher matcher(query);
    if (snippets) benchmark::DoNotOptimize(SnippetsFromBook(result, matcher));
    gHits = result.total;
  }
  // The figures compare like with like only when both give the same answer.
  const Query query = ParseQuery(kCommonChineseWord);
  gSameHits = index.search(query, options).hits == ScanNotes(gBook.texts, query, options).hits;
}

// The fallback of a book without an index: every note read from the book and scanned, then
// the snippets of the best hits.
void ScanBook(benchmark::State& state) {
  EnsureBook();
  SearchOptions options;
  options.limit = kTop;
  for (auto _ : state) {
    const Query query = ParseQuery(kCommonChineseWord);
    ScanSearch scan(query, options);
    for (const TocNode& entry : gBook.toc) scan.add(ReadBookNote(*gArchive, entry.data).text);
    TextMatcher matcher(query);
    benchmark::DoNotOptimize(SnippetsFromBook(scan.result(), matcher));
  }
}

// The same scan over texts already held in memory: the least a scan can cost.
void ScanMemory(benchmark::State& state) {
  SearchOptions options;
  options.limit = kTop;
  for (auto _ : state) {
    const Query query = ParseQuery(kCommonChineseWord);
    const SearchResult result = ScanNotes(gBook.texts, query, options);
    TextMatcher matcher(query);
    std::size_t chars = 0;
    for (const SearchHit& hit : result.hits)
      chars += NoteSnippet(matcher, gBook.texts[gEntry.at(hit.noteId)], {}).size();
    benchmark::DoNotOptimize(chars);
  }
}

std::size_t StoredIndexSize() {
  TArcArchiveItem found;
  return gArchive && gArchive->FindFirst(kSearchIndexMember, found) ? static_cast<std::size_t>(found.CompressedSize)
                                                                     : 0;
}

void PrintTable(const TableReporter& t) {
  const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
  const double text = static_cast<double>(gBook.textBytes);
  const double build = t.seconds("index/build"), tokenize = t.seconds("index/tokenize-only");
  const double load = t.seconds("index/load"), loadDeflated = t.seconds("index/load-deflated");
  const double open = t.seconds("book/open-to-outline");
  // Each thread of the all-cores run does the one-thread run's work.
  const double coresGot = ratio(t.seconds("machine/spin-one-thread"), t.seconds("machine/spin-all-cores")) *
                          std::max(1u, std::thread::hardware_concurrency());
  const double query = t.seconds("query/index"), scanBook = t.seconds("query/scan-book");
  const double scanMemory = t.seconds("query/scan-memory");
  const double querySearch = t.seconds("query/index-without-snippets");
  const double dbRatio = static_cast<double>(gIndex.size()) / text;
  const double storedRatio = static_cast<double>(StoredIndexSize()) / text;
  char buildLabel[96];
  std::snprintf(buildLabel, sizeof buildLabel, "build the index of %zu notes (%.1f MB of text)", gBook.texts.size(),
                text / 1e6);
  const struct {
    const char* figure;
    const char* baseline;
    double value;
    const char* unit;
    const char* target;
    bool met;
    int places = 2;
  } rows[] = {
      {"cores this process gets (arithmetic on every core)", "one thread of the same arithmetic", coresGot, "x", "-",
       true},
      {buildLabel, "-", build, "s", "<= 15", build > 0 && build <= 15},
      {"same", "tokenizing the same texts alone (time)", ratio(build, tokenize), "x", "-", true},
      {"index size: the database", "the notes' text, UTF-8", dbRatio, "x", "<= 0.8", dbRatio <= 0.8, 3},
      {"index size: as stored in the book", "the notes' text, UTF-8", storedRatio, "x", "<= 0.8",
       storedRatio <= 0.8, 3},
      {"load the index (extract the member, open it)", "-", load * 1e3, "ms", "<= 50", load > 0 && load <= 0.05},
      {"same", "the same member deflated (time)", ratio(load, loadDeflated), "x", "-", true},
      {"same", "open the book to its outline (time)", ratio(load, open), "x", "-", true},
      {"two-character query, top 50 with snippets", "-", query * 1e3, "ms", "<= 20", query > 0 && query <= 0.02},
      {"same", "the same search without snippets (time)", ratio(query, querySearch), "x", "-", true},
      {"same, with the index", "scan: every note read from the book", ratio(scanBook, query), "x", ">= 10",
       ratio(scanBook, query) >= 10},
      {"same, with the index", "scan: every note's text in memory", ratio(scanMemory, query), "x", ">= 10",
       ratio(scanMemory, query) >= 10},
  };
  std::printf("\n%-52s | %-46s | %9s | %-7s | %s\n", "figure", "baseline (same run)", "value", "target", "met");
  std::printf("%s\n", std::string(132, '-').c_str());
  for (const auto& r : rows)
    std::printf("%-52s | %-46s | %7.*f %-3s | %-7s | %s\n", r.figure, r.baseline, r.places, r.value, r.unit,
                r.target, std::strcmp(r.target, "-") == 0 ? "-" : r.met ? "met" : "NOT met");
  std::printf("\nnotes: %zu, text %.1f MB, index %.1f MB (%.1f MB stored, %.1f MB were it deflated); query \"%s\":"
              " %zu hits%s\n",
              gBook.texts.size(), text / 1e6, static_cast<double>(gIndex.size()) / 1e6,
              static_cast<double>(StoredIndexSize()) / 1e6, static_cast<double>(gDeflatedSize) / 1e6,
              kCommonChineseWord, gHits,
              gSameHits ? ", the same top 50 from the index and the scan" : ", NOT the same hits as the scan");
  std::printf("absolute: build %.2f s, tokenize %.2f s, load %.1f ms (deflated %.1f ms), open %.1f ms,"
              " query %.2f ms (%.2f ms without snippets), scan of the book %.0f ms, scan in memory %.0f ms;"
              " book %.1f MB; cores: %u\n",
              build, tokenize, load * 1e3, loadDeflated * 1e3, open * 1e3, query * 1e3, querySearch * 1e3,
              scanBook * 1e3, scanMemory * 1e3, static_cast<double>(gBookBytes.size()) / 1e6,
              std::thread::hardware_concurrency());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t notes = 100000;
  bool sizes = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--notes") == 0 && i + 1 < argc) notes = std::strtoul(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--sizes") == 0) sizes = true;
    else rest.push_back(argv[i]);
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::fprintf(stderr, "making a book of %zu notes...\n", notes);
  gBook = MakeSearchBook(notes, kAverageNoteBytes);
  if (sizes) {
    PrintIndexVariants(gBook.texts, gBook.textBytes);
    return 0;
  }

  const auto ms = benchmark::kMillisecond;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  benchmark::RegisterBenchmark("machine/spin-one-thread", Spin, 1u)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("machine/spin-all-cores", Spin, cores)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("index/build", BuildIndex)->Iterations(2)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("index/tokenize-only", TokenizeOnly)->Iterations(2)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("index/load", LoadIndex, false)->Iterations(20)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("index/load-deflated", LoadIndex, true)->Iterations(10)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("book/open-to-outline", OpenBook)->Iterations(10)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("query/index", QueryIndex, true)->Iterations(50)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("query/index-without-snippets", QueryIndex, false)
      ->Iterations(50)
      ->UseRealTime()
      ->Unit(ms);
  benchmark::RegisterBenchmark("query/scan-book", ScanBook)->Iterations(1)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("query/scan-memory", ScanMemory)->Iterations(3)->UseRealTime()->Unit(ms);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
  return 0;
}
