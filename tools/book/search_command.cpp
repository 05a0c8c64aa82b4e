// search BOOK QUERY [--password PW]... [--limit N] [--tsv]: the notes that hold the query, best
// first, each with its place in the outline and a piece of its text.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "base/code_page.h"
#include "base/text_util.h"
#include "search/core/book_notes.h"
#include "search/core/hit_policy.h"
#include "search/core/snippet.h"
#include "tools/book/book_file.h"
#include "tools/book/book_file_search.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {
namespace {

constexpr std::size_t kDefaultLimit = 20;

// The snippet is made with these around each match: control characters, which a snippet
// never holds otherwise (its text's own become spaces).
constexpr char kMatchStart = '\x01', kMatchEnd = '\x02';

enum class Style { Terminal, Plain, Tsv };

// How a snippet is written: escaped for its output, its marks those of the style.
std::string formatSnippet(const std::string& snippet, Style style) {
  const char* start = style == Style::Terminal ? "\x1b[1m" : style == Style::Plain ? "[" : "\\[";
  const char* end = style == Style::Terminal ? "\x1b[0m" : style == Style::Plain ? "]" : "\\]";
  std::string out, piece;
  auto flush = [&] {
    out += style == Style::Tsv ? EscapeForLine(piece) : MessageForTerminal(piece);
    piece.clear();
  };
  for (const char c : snippet) {
    if (c != kMatchStart && c != kMatchEnd) {
      piece += c;
      continue;
    }
    flush();
    out += c == kMatchStart ? start : end;
  }
  flush();
  return out;
}

Style outputStyle(bool tsv) {
  if (tsv) return Style::Tsv;
  const char* term = std::getenv("TERM");
  const bool plainTerminal = term && std::string(term) == "dumb";
  return ::isatty(STDOUT_FILENO) && !plainTerminal ? Style::Terminal : Style::Plain;
}

}  // namespace

int RunSearch(Args args) {
  const Command& self = FindCommand("search");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "--limit"}, {"--tsv"}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  std::size_t limit = kDefaultLimit;
  if (const auto text = p.value("--limit")) {
    const auto n = ParseInt(*text, false);
    if (!n || *n < 1) return UsageError(self, "--limit needs a number of 1 or more");
    limit = static_cast<std::size_t>(*n);
  }
  const Query query = ParseQuery(p.positional[1]);
  if (query.empty()) return UsageError(self, "the query has no word to search for");
  const Style style = outputStyle(p.has("--tsv"));

  return RunGuarded([&] {
    const std::string& path = p.positional[0];
    BookFile book;
    OpenBookFile(path, book);
    const std::vector<std::string> passwords = p.all("--password");
    if (!BookPasswordGiven(book, passwords)) {
      std::cerr << "brenquil-book: " << MessageForTerminal(path) << ": "
                << (passwords.empty() ? "the book has a password; give it with --password" : "wrong password")
                << '\n';
      return kExitPassword;
    }
    const std::vector<TocNode> toc = ReadToc(book);
    const BookFileHits answer =
        SearchBookFile(book.archive, toc, query, limit, passwords, [&](const std::string& notice) {
          std::cerr << "brenquil-book: " << MessageForTerminal(path) << ": " << notice << std::endl;
        });
    const SearchResult& found = answer.result;

    const HitPolicy policy(toc);
    TextMatcher matcher(query);
    const SnippetMarks marks{std::string(1, kMatchStart), std::string(1, kMatchEnd), "\xE2\x80\xA6"};
    for (const SearchHit& hit : found.hits) {
      const std::size_t entry = *policy.entryOf(hit.noteId);  // kept hits are the outline's
      std::string snippet;
      try {  // a note that cannot be read is still a hit the index found: it shows no text
        const NoteText text = ReadBookNote(book.archive, toc[entry].data).text;
        if (answer.visibility.textShown(text.id, text.locked)) snippet = NoteSnippet(matcher, text, marks);
      } catch (const std::exception&) {
      }
      const std::string id = AnsiToUtf8(hit.noteId).value_or(hit.noteId);
      const std::string titles = TitlePath(toc, entry);
      if (style == Style::Tsv) {
        std::cout << EscapeForLine(id) << '\t' << EscapeForLine(titles) << '\t' << formatSnippet(snippet, style)
                  << '\n';
      } else {
        std::cout << MessageForTerminal(id) << "  " << MessageForTerminal(titles) << "\n    "
                  << formatSnippet(snippet, style) << '\n';
      }
    }
    const std::size_t shown = found.hits.size(), total = found.total;
    if (style != Style::Tsv && total > 0) {
      if (shown < total) std::cout << shown << " of " << total << " hits shown (--limit)\n";
      else std::cout << total << (total == 1 ? " hit\n" : " hits\n");
    }
    return total > 0 ? kExitOk : kExitNoHits;
  });
}

}  // namespace brenquil::tool
