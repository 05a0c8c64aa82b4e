#pragma once

// How hits are ordered, the same for the index and the scan: by score, higher first, then by
// the notes' order in the book. The score counts every match of every phrase, a match in the
// title as kTitleWeight. Nothing about other notes enters it, so a locked note cannot shift the
// order of the visible ones.
#include <cstdint>

namespace brenquil {

inline constexpr std::uint64_t kTitleWeight = 10;
inline constexpr std::uint64_t kBodyWeight = 1;
inline constexpr std::uint64_t kPopupWeight = 1;

// Score and columns in one sort key: equal scores fall back to the columns, then to the order.
inline std::int64_t RankKey(std::uint64_t score, unsigned columns) {
  return static_cast<std::int64_t>((score << 3) | (columns & 7u));
}
inline std::uint64_t RankKeyScore(std::int64_t key) { return static_cast<std::uint64_t>(key) >> 3; }
inline unsigned RankKeyColumns(std::int64_t key) { return static_cast<unsigned>(key & 7); }

}  // namespace brenquil
