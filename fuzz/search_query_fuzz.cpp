// Reads the input as a query a user typed and, after its first line break, as the text of one
// more note. Whatever the query holds, the expression built from it must be quoted tokens that
// MATCH accepts, and the index must give exactly the hits, scores and count of the scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "search/core/index_writer.h"
#include "search/core/scan_search.h"
#include "search/core/search_index.h"
#include "search/core/snippet.h"

namespace {

using namespace brenquil;

std::vector<NoteText> Notes(std::string_view extra) {
  return {
      {"N1", "平方根 Roots", "一个数的平方根乘以它自己，等于这个数。Square root: √9 = 3.", "提示", false},
      {"N2", "Café", "We met at the CAFÉ Über in Zürich. 咖啡很好喝。ひらがな 한국어", "", false},
      {"N3", "Locked", "今天的秘密是彩虹 zephyr", "", true},
      {"N4", "", std::string(extra), std::string(extra.substr(0, extra.size() / 2)), false},
  };
}

// Tokens in double quotes (a doubled quote inside), each maybe followed by "*", joined by
// " + " or " AND ".
bool OnlyQuotedTokens(std::string_view e) {
  std::size_t i = 0;
  while (i < e.size()) {
    if (e[i++] != '"') return false;
    for (;;) {
      if (i >= e.size()) return false;
      if (e[i] == '"' && (i + 1 >= e.size() || e[i + 1] != '"')) break;
      i += e[i] == '"' ? 2 : 1;
    }
    ++i;
    if (i < e.size() && e[i] == '*') ++i;
    if (i == e.size()) return true;
    if (e.substr(i, 3) == " + ") i += 3;
    else if (e.substr(i, 5) == " AND ") i += 5;
    else return false;
  }
  return e.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view text = input.substr(0, newline);
  const std::string_view extra = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const std::vector<NoteText> notes = Notes(extra);

  SearchIndexWriter writer;
  for (const NoteText& note : notes) writer.add(note);
  SearchIndex index(writer.finish());

  for (const bool typing : {false, true}) {
    const Query query = ParseQuery(text, QueryOptions{typing});
    if (!OnlyQuotedTokens(Fts5Expression(query))) __builtin_trap();
    for (const bool unlocked : {false, true}) {
      SearchOptions options;
      options.limit = 2;
      if (unlocked) options.unlocked.insert("N3");
      SearchResult fromIndex;
      try {
        fromIndex = index.search(query, options);
      } catch (const Error&) {
        __builtin_trap();  // a query must never be an error
      }
      const SearchResult fromScan = ScanNotes(notes, query, options);
      if (fromIndex.hits != fromScan.hits || fromIndex.total != fromScan.total) __builtin_trap();
    }
    TextMatcher matcher(query);
    (void)MakeSnippet(matcher, extra, SnippetMarks{}, 20);
  }
  return 0;
}
