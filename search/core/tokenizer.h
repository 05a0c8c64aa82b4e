#pragma once

// The search tokenizer, shared by the index, the scan and the title filter so that all three
// find the same things.
//
// A run of CJK characters becomes its overlapping two-character pieces plus, in documents, its
// last character alone: "平方根" → 平方, 方根, 根. Every character thus starts a token, so a
// two-character word is one token wherever it stands, a longer word is a phrase of its pieces,
// and a single character is a prefix of the token it starts. A run of one character is that
// character. A run of word characters (letters, marks, digits) is one token, case-folded, cut
// at kMaxTokenBytes. Everything else separates.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/core/text_runs.h"

namespace brenquil {

inline constexpr std::size_t kMaxTokenBytes = 128;

enum class TokenizeMode {
  Document,  // what is indexed and scanned
  Query,     // a run of two or more characters gives only its pieces: the text may go on
};

struct Token {
  std::string_view text;       // valid only during the callback
  std::size_t start = 0, end = 0;  // the bytes of the source text it stands for
  bool cjk = false;
};

// The folded text of a word run, cut at kMaxTokenBytes on a character boundary.
void FoldWord(std::string_view word, std::string& out);

// The byte offsets of the characters of a CJK run, and its end.
void CharBounds(std::string_view text, const TextRun& run, std::vector<std::size_t>& bounds);

// Calls onToken(const Token&) for every token of the text, in order, while it returns true.
template <class OnToken>
void ForEachToken(std::string_view text, TokenizeMode mode, OnToken&& onToken) {
  std::string folded;
  std::vector<std::size_t> bounds;
  TextRun run;
  for (std::size_t pos = 0; NextRun(text, pos, run); pos = run.end) {
    if (run.kind == RunKind::Word) {
      FoldWord(text.substr(run.start, run.end - run.start), folded);
      if (!onToken(Token{folded, run.start, run.end, false})) return;
      continue;
    }
    CharBounds(text, run, bounds);
    const std::size_t chars = bounds.size() - 1;
    for (std::size_t i = 0; i + 1 < chars; ++i) {
      const Token piece{text.substr(bounds[i], bounds[i + 2] - bounds[i]), bounds[i], bounds[i + 2], true};
      if (!onToken(piece)) return;
    }
    if (chars == 1 || mode == TokenizeMode::Document) {
      const std::size_t last = bounds[chars - 1];
      if (!onToken(Token{text.substr(last, run.end - last), last, run.end, true})) return;
    }
  }
}

// The tokens of a text as owned strings; for tests and small texts.
std::vector<std::string> TokenTexts(std::string_view text, TokenizeMode mode = TokenizeMode::Document);

}  // namespace brenquil
