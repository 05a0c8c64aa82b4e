#pragma once

// Finds the phrases of a query in a text by tokenizing it: what the scan, the snippets and the
// note highlights use. Its matches are the index's matches: same tokenizer, same positions,
// prefixes compared as bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/core/query.h"

namespace brenquil {

// The source bytes of one match of one phrase. A one-character CJK prefix covers that character
// only, not the piece it starts.
struct MatchSpan {
  std::size_t start = 0, end = 0;
  std::size_t phrase = 0;  // index into Query::phrases
  bool operator==(const MatchSpan&) const = default;
};

// Reusable across texts; keeps its buffers between calls. One thread at a time.
class TextMatcher {
 public:
  explicit TextMatcher(Query query);

  const Query& query() const { return query_; }

  // Every match in the text, ordered by start (then phrase).
  std::vector<MatchSpan> find(std::string_view text);

  // Sets found[i] for each phrase i that matches in the text, leaving the other entries as
  // they are so that a note's columns can be gathered in one vector, and returns the number of
  // matches. Cheaper than find(): a phrase whose CJK piece is not among the text's bytes is
  // not looked for, and a text that can hold no phrase is not tokenized.
  std::size_t mark(std::string_view text, std::vector<bool>& found);

 private:
  struct Tok {
    std::size_t offset, length;  // in arena_
    std::size_t start, end;      // in the source text
  };
  void tokenize(std::string_view text);
  bool tokenMatches(const Tok& tok, const QueryToken& q) const;
  bool phraseAt(const QueryPhrase& phrase, std::size_t pos) const;
  // False when the text cannot hold the phrase: a CJK token's bytes are missing.
  static bool mayHold(std::string_view text, const QueryPhrase& phrase);

  Query query_;
  std::string arena_;
  std::vector<Tok> toks_;
};

}  // namespace brenquil
