#pragma once

// Each note's first entry in the outline, found by NoteId. A note listed under several entries
// is shown, searched and linked under its first one. The NoteIds are kept side by side in one
// sorted block, about 22 bytes a note, instead of a map node and a string each: a book of a
// million notes costs about 22 MB here instead of about 100.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/core/toc.h"

namespace brenquil {

class FirstEntries {
 public:
  FirstEntries() = default;
  explicit FirstEntries(const std::vector<TocNode>& toc);
  // Reads every line of `toc` once, in order.
  explicit FirstEntries(const TocIndex& toc);

  // The first entry (display order) of the note `noteId`; nothing for a note the outline does
  // not list.
  std::optional<std::size_t> find(std::string_view noteId) const;
  // The number of notes: different NoteIds.
  std::size_t size() const { return entries_.size(); }
  // The first entry of every note, in display order.
  std::vector<std::uint32_t> inOutlineOrder() const;
  // What it holds in memory.
  std::size_t bytes() const;

 private:
  template <class IdOf>
  void build(std::size_t count, const IdOf& idOf);

  std::size_t width_ = 0;               // of the longest NoteId
  std::string ids_;                     // width_ bytes a note, in byte order, shorter ones padded
  std::vector<std::uint32_t> lengths_;  // by slot; empty when every NoteId is width_ long
  std::vector<std::uint32_t> entries_;  // by slot
};

}  // namespace brenquil
