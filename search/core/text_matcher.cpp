/*
 * Matches query phrases in a text by tokenizing it in Document mode. Each Tok points both at its
 * bytes in arena_ and at its span in the source. find and mark each retokenize and then try every
 * phrase at every token position. find returns source spans; mark only sets flags and counts. Both
 * reuse arena_ and toks_, so each call overwrites the previous text's tokens.
 */
#include "search/core/text_matcher.h"

#include <algorithm>

#include "search/core/tokenizer.h"

namespace brenquil {

TextMatcher::TextMatcher(Query query) : query_(std::move(query)) {}

void TextMatcher::tokenize(std::string_view text) {
  arena_.clear();
  toks_.clear();
  ForEachToken(text, TokenizeMode::Document, [&](const Token& t) {
    // The offset is taken before the append, so it points at this token's first byte.
    toks_.push_back({arena_.size(), t.text.size(), t.start, t.end});
    arena_ += t.text;
    return true;
  });
}

bool TextMatcher::tokenMatches(const Tok& tok, const QueryToken& q) const {
  const std::string_view text(arena_.data() + tok.offset, tok.length);
  // A prefix compares bytes; for example, "run" as a prefix matches "running".
  return q.prefix ? text.starts_with(q.text) : text == q.text;
}

bool TextMatcher::phraseAt(const QueryPhrase& phrase, std::size_t pos) const {
  // A phrase that would run past the last token cannot match here.
  if (pos + phrase.tokens.size() > toks_.size()) return false;
  for (std::size_t i = 0; i < phrase.tokens.size(); ++i)
    if (!tokenMatches(toks_[pos + i], phrase.tokens[i])) return false;
  return true;
}

bool TextMatcher::mayHold(std::string_view text, const QueryPhrase& phrase) {
  for (const QueryToken& t : phrase.tokens)
    if (t.cjk && text.find(t.text) == std::string_view::npos) return false;
  return true;
}

std::vector<MatchSpan> TextMatcher::find(std::string_view text) {
  std::vector<MatchSpan> spans;
  tokenize(text);
  for (std::size_t p = 0; p < query_.phrases.size(); ++p) {
    const QueryPhrase& phrase = query_.phrases[p];
    const QueryToken& last = phrase.tokens.back();
    for (std::size_t pos = 0; pos < toks_.size(); ++pos) {
      if (!phraseAt(phrase, pos)) continue;
      const Tok& end = toks_[pos + phrase.tokens.size() - 1];
      // A CJK prefix is one character; the piece it matched goes one character further.
      const std::size_t stop = last.prefix && last.cjk ? end.start + last.text.size() : end.end;
      spans.push_back({toks_[pos].start, stop, p});
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const MatchSpan& a, const MatchSpan& b) { return a.start != b.start ? a.start < b.start : a.phrase < b.phrase; });
  return spans;
}

std::size_t TextMatcher::mark(std::string_view text, std::vector<bool>& found) {
  // Resizing only adds false entries, so flags set by earlier columns stay.
  found.resize(query_.phrases.size(), false);
  std::vector<std::size_t> candidates;
  for (std::size_t p = 0; p < query_.phrases.size(); ++p)
    if (mayHold(text, query_.phrases[p])) candidates.push_back(p);
  if (candidates.empty()) return 0;
  tokenize(text);
  std::size_t count = 0;
  for (const std::size_t p : candidates) {
    for (std::size_t pos = 0; pos < toks_.size(); ++pos) {
      if (!phraseAt(query_.phrases[p], pos)) continue;
      found[p] = true;
      // Every position counts, so a phrase found twice adds 2.
      ++count;
    }
  }
  return count;
}

}  // namespace brenquil
