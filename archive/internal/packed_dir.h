#pragma once

// A directory as read from a file, kept close to its stored form for as long as nobody
// changes it. An entry object is 96 bytes and its name a heap block of its own; a book of a
// million members would hold 130 MB of them to look up a handful. Here an entry is 24 bytes:
// its CRC, sizes, offset, where its stored name, extra field and comment lie in one array of
// bytes, and which of the few distinct sets of the other fields ("shapes") it has. Entries
// are made from it when asked for; names are deciphered then, not at load.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/large_pages.h"
#include "archive/internal/records.h"

namespace brenquil {

struct TDirItem;

// Names `item` from its stored name bytes. A name that would not be stored again as it is
// (backslashes, characters without a place in the other code page) keeps its stored bytes: the
// member's local header holds them too, and the next directory must say the same.
void NameFromStored(TDirItem& item, const std::string& stored, bool enciphered, bool oem, bool utf8);

// The entry of a central-directory record: `header` as parsed, `tail` its name, extra field
// and comment bytes in that order. `enciphered`: the stored name is enciphered; `oem`: names
// are stored as OEM text.
TDirItem DirItemFromRecord(const TArcZipCentralDir& header, const std::uint8_t* tail, bool enciphered, bool oem);

class PackedDirectory {
 public:
  explicit PackedDirectory(bool oem) : oem_(oem) {}

  void reserve(std::size_t entries, std::size_t tailBytes);
  // Adds a record; false when the array of stored bytes would pass 4 GiB, which its 32-bit
  // positions cannot address (nothing is added then).
  bool add(const TArcZipCentralDir& header, const std::uint8_t* tail, bool enciphered);
  // Loading is over: frees what only adding needs.
  void finish();

  int count() const { return static_cast<int>(entries_.size()); }
  TDirItem item(int index) const;
  // The entry's name as an entry would hold it, without making the entry.
  std::string name(int index) const;
  // Index of the first entry from `start` on whose enciphered name is stored as `stored`, or
  // whose plain name reads `name`; -1 when there is none. Enciphered names are compared as
  // stored, not deciphered.
  int findStoredName(std::string_view stored, const std::string& name, int start) const;
  // Moves every entry's local offset by `delta`; false, and nothing moved, when one would not
  // fit the stored 32 bits (or is a Zip64 offset).
  bool shiftLocalOffsets(std::int64_t delta);

 private:
  struct Entry {
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t localHeaderOffset;
    std::uint32_t tailAt;  // in tails_
    std::uint32_t shape;   // in shapes_
  };
  // The fields an entry shares with many others; crc, sizes, offset and name length are 0.
  struct Shape {
    TArcZipCentralDir fixed;
    bool enciphered;
  };
  using ShapeKey = std::array<std::uint16_t, 16>;
  struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& key) const;
  };
  static ShapeKey keyOf(const Shape& shape);

  TArcZipCentralDir headerOf(const Entry& e, std::size_t tailLength) const;
  std::size_t tailEnd(std::size_t index) const;

  bool oem_;
  std::vector<Entry, LargePageAllocator<Entry>> entries_;
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> tails_;
  std::vector<Shape> shapes_;
  std::unordered_map<ShapeKey, std::uint32_t, ShapeKeyHash> shapeIndex_;  // while adding
};

}  // namespace brenquil
