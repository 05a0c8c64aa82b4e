/*
 * Decodes UTF-8, classifies each code point as word, CJK or separator, case-folds code points into
 * a string, and splits text into runs of one class. Classification and folding look up sorted
 * inclusive ranges through findRange. NextRun skips separators and undecodable bytes, then extends
 * a run while the class stays the same.
 */
#include "search/core/text_runs.h"

#include <algorithm>
#include <iterator>

#include "richview/core/markdown_html.h"
#include "search/core/unicode_tables.h"

namespace brenquil {
namespace {

// Sorted; each range holds only CJK letters, so the marks between them (・, 〜) separate.
constexpr unicode::CodeRange kCjkRanges[] = {
    {0x1100, 0x11FF},    // hangul jamo
    {0x3005, 0x3007},    // 々 〆 〇
    {0x3021, 0x3029},    // Hangzhou numerals
    {0x3031, 0x3035},    // kana repetition marks
    {0x3038, 0x303C},
    {0x3041, 0x3096},    // hiragana
    {0x3099, 0x309F},
    {0x30A1, 0x30FA},    // katakana
    {0x30FC, 0x30FF},
    {0x3105, 0x312F},    // bopomofo
    {0x3131, 0x318E},    // hangul compatibility jamo
    {0x31A0, 0x31BF},    // bopomofo extended
    {0x31F0, 0x31FF},    // katakana phonetic extensions
    {0x3400, 0x4DBF},    // extension A
    {0x4E00, 0x9FFF},    // unified ideographs
    {0xA960, 0xA97F},    // hangul jamo extended A
    {0xAC00, 0xD7A3},    // hangul syllables
    {0xD7B0, 0xD7FF},    // hangul jamo extended B
    {0xF900, 0xFAFF},    // compatibility ideographs
    {0xFF66, 0xFF9F},    // half-width katakana
    {0xFFA0, 0xFFDC},    // half-width hangul
    {0x1B000, 0x1B16F},  // kana supplement and extensions
    {0x20000, 0x2FA1F},  // extensions B to F, compatibility supplement
    {0x30000, 0x323AF},  // extensions G and H
};

// The ranges must be sorted by first and must not overlap. upper_bound finds the first range that
// starts after cp, so only the range before it can hold cp. For example, 0x3006 lands on {0x3021,
// …}, steps back to {0x3005, 0x3007}, and is found.
template <class Range>
const Range* findRange(const Range* begin, const Range* end, char32_t cp) {
  const Range* it = std::upper_bound(begin, end, cp, [](char32_t c, const Range& r) { return c < r.first; });
  if (it == begin) return nullptr;
  --it;
  return cp <= it->last ? it : nullptr;
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length;
  char32_t cp, min;
  // Lead bytes 0x80–0xC1 and 0xF5–0xFF give the default, invalid Utf8Char.
  if (b0 >= 0xC2 && b0 <= 0xDF) length = 2, cp = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3, cp = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) length = 4, cp = b0 & 0x07, min = 0x10000;
  else return {};
  // A sequence cut off by the end of the text is invalid.
  if (text.size() - pos < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // This rejects overlong forms, values beyond U+10FFFF and surrogates; for example, E0 80 80
  // decodes to 0, which is below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length, true};
}

CharClass ClassifyChar(char32_t cp) {
  if (cp < 0x80) {
    // Setting bit 0x20 maps ASCII capitals onto lowercase for the test; for example, 'A' (0x41)
    // becomes 'a' (0x61).
    const bool word = (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
    return word ? CharClass::Word : CharClass::Separator;
  }
  // CJK is tested first, so a code point in both tables counts as CJK.
  if (findRange(std::begin(kCjkRanges), std::end(kCjkRanges), cp)) return CharClass::Cjk;
  const unicode::CodeRange* words = unicode::kWordRanges;
  return findRange(words, words + unicode::kWordRangeCount, cp) ? CharClass::Word : CharClass::Separator;
}

void AppendFolded(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    return;
  }
  const unicode::FoldRun* runs = unicode::kFoldRuns;
  if (const unicode::FoldRun* r = findRange(runs, runs + unicode::kFoldRunCount, cp)) {
    // A run folds only every stride-th code point from first; the others fall through to the
    // multi-character table.
    if ((cp - r->first) % static_cast<char32_t>(r->stride) == 0) {
      markdown::AppendUtf8(out, static_cast<char32_t>(static_cast<std::int32_t>(cp) + r->delta));
      return;
    }
  }
  const unicode::FoldMulti* multis = unicode::kFoldMultis;
  const unicode::FoldMulti* end = multis + unicode::kFoldMultiCount;
  // The table is sorted by cp, so lower_bound followed by an equality test finds an exact entry.
  const unicode::FoldMulti* m =
      std::lower_bound(multis, end, cp, [](const unicode::FoldMulti& f, char32_t c) { return f.cp < c; });
  if (m != end && m->cp == cp) out += m->utf8;
  else markdown::AppendUtf8(out, cp);
}

bool NextRun(std::string_view text, std::size_t pos, TextRun& run) {
  CharClass kind = CharClass::Separator;
  while (pos < text.size()) {
    const Utf8Char c = DecodeUtf8(text, pos);
    kind = c.valid ? ClassifyChar(c.cp) : CharClass::Separator;
    if (kind != CharClass::Separator) break;
    pos += c.length;
  }
  // Only separators were left, so there is no further run.
  if (pos >= text.size()) return false;
  run.kind = kind == CharClass::Cjk ? RunKind::Cjk : RunKind::Word;
  run.start = pos;
  while (pos < text.size()) {
    const Utf8Char c = DecodeUtf8(text, pos);
    // A run ends at an undecodable byte or at a class change, so a word directly followed by CJK
    // gives two runs.
    if (!c.valid || ClassifyChar(c.cp) != kind) break;
    pos += c.length;
  }
  run.end = pos;
  return true;
}

}  // namespace brenquil
