/*
 * Maps each NoteId to the first entry that lists it. Both constructors give build a slot width and
 * a way to read entry i's NoteId. build copies every id into a fixed-width slot, sorts the entry
 * numbers by slot, and keeps one slot per distinct id, holding that id's lowest entry. find
 * binary-searches those sorted slots, and inOutlineOrder re-sorts the kept entries by number.
 */
#include "book/core/first_entries.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace brenquil {

FirstEntries::FirstEntries(const std::vector<TocNode>& toc) {
  // The width is the longest NoteId, so every id fits its slot.
  for (const TocNode& node : toc) width_ = std::max(width_, node.data.NoteId.size());
  build(toc.size(), [&](std::size_t i) -> std::string_view { return toc[i].data.NoteId; });
}

FirstEntries::FirstEntries(const TocIndex& toc) {
  width_ = kNoteIdLength;  // an entry line is longer than its columns
  // Reused for every entry. The view returned points into it, and build copies those bytes before
  // it asks for the next id.
  std::string id;
  build(toc.size(), [&](std::size_t i) -> std::string_view {
    id = toc.entry(i).noteId();
    return id;
  });
}

template <class IdOf>
void FirstEntries::build(std::size_t count, const IdOf& idOf) {
  // Every entry's NoteId in a block of its own, sorted by NoteId and then by entry, so that the
  // first of each run of one NoteId is the note's first entry.
  std::string all(count * width_, '\0');
  std::vector<std::uint32_t> length(count);
  bool uniform = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view id = idOf(i);
    std::memcpy(all.data() + i * width_, id.data(), id.size());
    length[i] = static_cast<std::uint32_t>(id.size());
    uniform = uniform && id.size() == width_;
  }
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    // A tie on the padded bytes falls to the length, so an id ending in NUL bytes stays apart from
    // its shorter twin. A tie on both falls to the entry number, which puts the lowest entry first
    // in each run. Example: entries 0 "B", 1 "A", 2 "B" sort as 1, 0, 2, which keeps "A"→1 and
    // "B"→0.
    if (const int c = width_ ? std::memcmp(all.data() + a * width_, all.data() + b * width_, width_) : 0) return c < 0;
    if (length[a] != length[b]) return length[a] < length[b];
    return a < b;
  });
  const auto same = [&](std::uint32_t a, std::uint32_t b) {
    return length[a] == length[b] && (!width_ || std::memcmp(all.data() + a * width_, all.data() + b * width_, width_) == 0);
  };
  std::size_t notes = 0;
  // The distinct ids are counted first so that the reserves below allocate only once.
  for (std::size_t k = 0; k < count; ++k) notes += k == 0 || !same(order[k - 1], order[k]);
  ids_.reserve(notes * width_);
  entries_.reserve(notes);
  // lengths_ stays empty when every id fills its slot; find then takes width_ as each length.
  if (!uniform) lengths_.reserve(notes);
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0 && same(order[k - 1], order[k])) continue;
    ids_.append(all, order[k] * width_, width_);
    entries_.push_back(order[k]);
    if (!uniform) lengths_.push_back(length[order[k]]);
  }
}

std::optional<std::size_t> FirstEntries::find(std::string_view noteId) const {
  // An id longer than a slot cannot have been stored.
  if (noteId.size() > width_ || entries_.empty()) return std::nullopt;
  std::size_t low = 0, high = entries_.size();
  // The padded bytes first and the length second, as the block is sorted.
  std::string padded(noteId);
  padded.resize(width_, '\0');
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    int c = width_ ? std::memcmp(ids_.data() + mid * width_, padded.data(), width_) : 0;
    if (c == 0) {
      // Equal padded bytes are told apart by the length, the same way the sort in build orders
      // them.
      const std::size_t length = lengths_.empty() ? width_ : lengths_[mid];
      c = length < noteId.size() ? -1 : length > noteId.size() ? 1 : 0;
    }
    if (c == 0) return entries_[mid];
    if (c < 0) low = mid + 1;
    else high = mid;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> FirstEntries::inOutlineOrder() const {
  std::vector<std::uint32_t> entries = entries_;
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::size_t FirstEntries::bytes() const {
  return ids_.capacity() + lengths_.capacity() * sizeof(std::uint32_t) + entries_.capacity() * sizeof(std::uint32_t);
}

}  // namespace brenquil
