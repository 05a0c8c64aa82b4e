#pragma once

#include <cstddef>
#include <string>

#include "archive/stream.h"

namespace brenquil {

// How much of each end of a book its key reads.
inline constexpr std::size_t kBookKeyEdgeBytes = 64 * 1024;

// The name under which the reader remembers a book: 32 lowercase hex characters, the first 128
// bits of SHA-256 over the book's size (8 bytes, little-endian), then its first and last
// kBookKeyEdgeBytes (its whole content when it is no longer than both together).
//
// It reads at most 128 KiB however large the book, so opening a 200 MB book costs nothing
// noticeable. Ends suffice: a book archive keeps its directory at its end, so any change to a
// book changes its last bytes, and two different books with equal sizes and equal ends do not
// occur in practice. The same bytes give the same key wherever they lie: a book behind a
// program file, read through a window of the file, has the key of the book file alone.
//
// Reads through Seek and ReadBuffer and leaves the position at 0, also when it throws; throws
// what the stream throws (EReadError when the stream ends before its size).
std::string BookKey(TStream& book);

}  // namespace brenquil
