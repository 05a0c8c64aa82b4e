/*
 * Folds word runs within the token byte limit, lists the character boundaries of a CJK run, and
 * collects the tokens of ForEachToken as owned strings, copying each view before the callback
 * returns.
 */
#include "search/core/tokenizer.h"

namespace brenquil {

void FoldWord(std::string_view word, std::string& out) {
  out.clear();
  std::size_t kept = 0;  // bytes of whole folded characters within the limit
  for (std::size_t pos = 0; pos < word.size();) {
    const Utf8Char c = DecodeUtf8(word, pos);
    AppendFolded(out, c.cp);
    // A character whose folding would pass kMaxTokenBytes is dropped whole, so the cut never
    // splits a multi-byte folding.
    if (out.size() > kMaxTokenBytes) break;
    kept = out.size();
    pos += c.length;
  }
  out.resize(kept);
}

void CharBounds(std::string_view text, const TextRun& run, std::vector<std::size_t>& bounds) {
  bounds.clear();
  for (std::size_t pos = run.start; pos < run.end; pos += DecodeUtf8(text, pos).length) bounds.push_back(pos);
  bounds.push_back(run.end);
}

std::vector<std::string> TokenTexts(std::string_view text, TokenizeMode mode) {
  std::vector<std::string> out;
  ForEachToken(text, mode, [&](const Token& t) {
    out.emplace_back(t.text);
    return true;
  });
  return out;
}

}  // namespace brenquil
