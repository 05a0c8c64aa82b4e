#pragma once

// The character classes of search: UTF-8 decoding, word and CJK characters, case folding, and
// the runs of a text that the tokenizer turns into tokens.
#include <cstddef>
#include <string>
#include <string_view>

namespace brenquil {

// One decoded code point and its length in bytes. An invalid or truncated sequence, an
// overlong form or a surrogate decodes as one invalid byte.
struct Utf8Char {
  char32_t cp = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Char DecodeUtf8(std::string_view text, std::size_t pos);

enum class CharClass { Separator, Word, Cjk };

// Han ideographs (with the extensions and compatibility blocks), kana, hangul and bopomofo are
// CJK; other letters, marks and numbers are word characters; everything else separates.
CharClass ClassifyChar(char32_t cp);

// Appends the full case folding of a word character ("É" → "é", "ß" → "ss", full-width "Ａ" →
// "a"); diacritics stay.
void AppendFolded(std::string& out, char32_t cp);

enum class RunKind { Word, Cjk };

// A maximal run of word characters or of CJK characters, as byte offsets into the text.
struct TextRun {
  RunKind kind = RunKind::Word;
  std::size_t start = 0, end = 0;
};

// The first run at or after `pos`; false when only separators remain.
bool NextRun(std::string_view text, std::size_t pos, TextRun& run);

}  // namespace brenquil
