/*
 * Supplies seven sample notes mixing CJK and Latin text, and the bytes of an index built by adding
 * each note to a SearchIndexWriter in list order and calling finish(). The search tests expect
 * exact hits in these texts, so editing any note changes their rows.
 */
#pragma once

// A small book's notes in Chinese and English, and an index built from them.
#include <cstdint>
#include <vector>

#include "search/core/index_writer.h"
#include "search/core/search_types.h"

namespace brenquil::test {

// Fields are id, title, body, pop-up text and locked flag. N05 is the only locked note.
inline std::vector<NoteText> FixtureNotes() {
  return {
      {"N01", "平方根", "一个数的平方根乘以它自己，等于这个数。Square root: √9 = 3.", "", false},
      {"N02", "平方", "平方就是一个数乘以它自己。Squares and roots.", "", false},
      {"N03", "Café notes", "We met at the CAFÉ Über in Zürich. 咖啡很好喝。", "", false},
      {"N04", "方程", "解方程需要耐心。Equations need patience.", "提示：先移项。", false},
      {"N05", "日记", "今天的秘密是彩虹。The secret word is zephyr.", "", true},
      {"N06", "English only", "The Quick brown fox jumps over the lazy dog and the cat. Quick thinking.", "", false},
      {"N07", "混合 mixed", "用SQLite建立索引，搜索很快。FTS5 is fast.", "", false},
  };
}

inline std::vector<std::uint8_t> BuildIndex(const std::vector<NoteText>& notes) {
  SearchIndexWriter writer;
  for (const NoteText& note : notes) writer.add(note);
  return writer.finish();
}

}  // namespace brenquil::test
