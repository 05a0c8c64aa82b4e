#pragma once

// Generated tables behind the tokenizer's character classes (unicode_tables.cpp, written by
// gen_unicode_tables.py). Sorted by code point, without overlaps.
#include <cstddef>
#include <cstdint>

namespace brenquil::unicode {

struct CodeRange {
  char32_t first, last;
};

// Code points first, first + stride, ... up to last fold to themselves plus delta.
struct FoldRun {
  char32_t first, last;
  std::int32_t delta;
  std::int32_t stride;
};

// A code point whose folding is more than one code point ("ß" → "ss"), as UTF-8.
struct FoldMulti {
  char32_t cp;
  const char* utf8;
};

extern const CodeRange kWordRanges[];
extern const std::size_t kWordRangeCount;
extern const FoldRun kFoldRuns[];
extern const std::size_t kFoldRunCount;
extern const FoldMulti kFoldMultis[];
extern const std::size_t kFoldMultiCount;

}  // namespace brenquil::unicode
