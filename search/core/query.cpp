#include "search/core/query.h"

#include "search/core/text_runs.h"
#include "search/core/tokenizer.h"

namespace brenquil {
namespace {

// Quote characters: the ASCII one and the typographic pair a Chinese input method types.
std::size_t quoteLength(std::string_view text, std::size_t pos) {
  if (text[pos] == '"') return 1;
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("\xE2\x80\x9C") || rest.starts_with("\xE2\x80\x9D")) return 3;  // “ ”
  return 0;
}

class Builder {
 public:
  explicit Builder(Query& query) : query_(query) {}

  // One segment outside quotes: a phrase per run. `lastPrefix`: the segment's final word ends
  // the query and may still grow.
  void addLoose(std::string_view text, bool lastPrefix) {
    TextRun run;
    for (std::size_t pos = 0; NextRun(text, pos, run); pos = run.end) {
      QueryPhrase phrase;
      appendRun(phrase, text, run, true);
      if (lastPrefix && run.kind == RunKind::Word && run.end == text.size()) phrase.tokens.back().prefix = true;
      add(std::move(phrase));
    }
  }

  // One quoted segment: a phrase of all its runs.
  void addQuoted(std::string_view text) {
    QueryPhrase phrase;
    TextRun run;
    for (std::size_t pos = 0; NextRun(text, pos, run); pos = run.end) {
      TextRun next;
      appendRun(phrase, text, run, !NextRun(text, run.end, next));
    }
    add(std::move(phrase));
  }

 private:
  // A CJK run that more tokens follow matches the document's last-character token too; a
  // final one-character run is a prefix of whatever it starts.
  static void appendRun(QueryPhrase& phrase, std::string_view text, const TextRun& run, bool last) {
    if (run.kind == RunKind::Word) {
      std::string folded;
      FoldWord(text.substr(run.start, run.end - run.start), folded);
      phrase.tokens.push_back({std::move(folded), false, false});
      return;
    }
    std::vector<std::size_t> bounds;
    CharBounds(text, run, bounds);
    const std::size_t chars = bounds.size() - 1;
    for (std::size_t i = 0; i + 1 < chars; ++i)
      phrase.tokens.push_back({std::string(text.substr(bounds[i], bounds[i + 2] - bounds[i])), false, true});
    if (chars == 1 || !last) {
      const std::size_t start = bounds[chars - 1];
      phrase.tokens.push_back({std::string(text.substr(start, run.end - start)), chars == 1 && last, true});
    }
  }

  void add(QueryPhrase phrase) {
    if (phrase.tokens.empty() || query_.phrases.size() >= kMaxQueryPhrases || tokens_ >= kMaxQueryTokens) return;
    const std::size_t room = kMaxQueryTokens - tokens_;
    if (phrase.tokens.size() > room) {
      phrase.tokens.resize(room);
      phrase.tokens.back().prefix = false;  // a cut phrase still needs its last piece whole
    }
    tokens_ += phrase.tokens.size();
    query_.phrases.push_back(std::move(phrase));
  }

  Query& query_;
  std::size_t tokens_ = 0;
};

}  // namespace

Query ParseQuery(std::string_view text, const QueryOptions& options) {
  Query query;
  Builder builder(query);
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos <= text.size();) {
    const std::size_t quote = pos < text.size() ? quoteLength(text, pos) : 0;
    if (pos < text.size() && quote == 0) {
      ++pos;
      continue;
    }
    // A quote, or the end: close the segment. An unclosed quote runs to the end.
    const std::string_view segment = text.substr(start, pos - start);
    if (quoted) builder.addQuoted(segment);
    else builder.addLoose(segment, options.prefixLastWord && pos == text.size());
    if (pos == text.size()) break;
    quoted = !quoted;
    pos += quote;
    start = pos;
  }
  return query;
}

std::string Fts5Expression(const Query& query) {
  std::string out;
  for (const QueryPhrase& phrase : query.phrases) {
    if (!out.empty()) out += " AND ";
    for (std::size_t i = 0; i < phrase.tokens.size(); ++i) {
      if (i > 0) out += " + ";
      out += '"';
      for (const char c : phrase.tokens[i].text) {
        if (c == '"') out += '"';  // tokens never hold one; doubled all the same
        out += c;
      }
      out += '"';
      if (phrase.tokens[i].prefix) out += '*';
    }
  }
  return out;
}

}  // namespace brenquil
