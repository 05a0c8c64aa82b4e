#pragma once

// The book of the search benchmark: many notes of mixed Chinese and English text, each in its
// own note archive as the book builder writes them, the outline in "[st].txt" and, once it is
// given, the search index as a member.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book/core/toc.h"
#include "search/core/search_types.h"

namespace brenquil::bench {

inline constexpr char kLockedNotePassword[] = "note password";

struct SearchBook {
  std::vector<NoteText> texts;     // what the index and the scan see, in the order of the book
  std::vector<TocNode> toc;        // one entry per note, in the same order
  std::size_t textBytes = 0;       // titles, bodies and pop-up texts, UTF-8
  std::vector<std::string> notes;  // the note archives
  std::string stTxt;
};

// `count` notes of about `averageBytes` bytes of text each, the same for the same seed.
SearchBook MakeSearchBook(std::size_t count, std::size_t averageBytes, std::uint32_t seed = 1);

// The book archive: "[st].txt", the note archives and, when not empty, the index member
// (compressed or not as the book builder decides); everything encrypted with the archive
// password that the comment carries.
std::string WriteSearchBook(const SearchBook& book, const std::vector<std::uint8_t>& index);

}  // namespace brenquil::bench
