#pragma once

// What the user typed, as phrases of tokens: the one form that the index (through an FTS5
// expression), the scan and the title filter all answer.
//
// Outside quotes, every run is a phrase of its own and all phrases must match (AND): a word is
// one token; one CJK character is a prefix (it matches the token it starts); two or more are
// the phrase of their two-character pieces. Text in double quotes ("..." or “...”) is one
// phrase of all its tokens, where a CJK run that other tokens follow also gives its last
// character alone, as the document does. Nothing a user types is operator syntax.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil {

// Longer queries keep their first phrases and tokens, so a pasted page cannot make a search
// take unbounded time.
inline constexpr std::size_t kMaxQueryPhrases = 32;
inline constexpr std::size_t kMaxQueryTokens = 64;

struct QueryToken {
  std::string text;     // as the tokenizer produces it (folded)
  bool prefix = false;  // matches every token that starts with text
  bool cjk = false;
  bool operator==(const QueryToken&) const = default;
};

// Tokens that must stand at consecutive positions of one column.
struct QueryPhrase {
  std::vector<QueryToken> tokens;
  bool operator==(const QueryPhrase&) const = default;
};

struct Query {
  std::vector<QueryPhrase> phrases;  // all must match
  bool empty() const { return phrases.empty(); }
};

struct QueryOptions {
  // The last word, when unquoted and not followed by anything, matches as a prefix: for
  // search-as-you-type, where it may still be growing.
  bool prefixLastWord = false;
};

Query ParseQuery(std::string_view text, const QueryOptions& options = {});

// The FTS5 MATCH expression of a query: every token double-quoted, phrases joined with "+",
// prefixes marked "*", phrases joined with AND. Empty for an empty query, which matches nothing
// and must not be given to MATCH.
std::string Fts5Expression(const Query& query);

}  // namespace brenquil
