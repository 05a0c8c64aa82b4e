/*
 * Keeps a zip central directory in compact form and rebuilds full items from it on request. add
 * splits each record into two parts. The header fields other than CRC, sizes, local offset and
 * name length form a Shape, stored once in shapes_ and shared by index. Each Entry keeps those
 * four values, its shape index and where its bytes start in tails_, which holds every entry's
 * name, extra field and comment back to back. A name's length is not stored but recovered from
 * where the next entry's bytes begin. item and name decode entries only when asked, and finish
 * drops the shape lookup map once adding is done.
 */
#include "archive/internal/packed_dir.h"

#include <algorithm>
#include <limits>

#include "archive/dir_item.h"
#include "archive/internal/le.h"
#include "archive/name_codec.h"

namespace brenquil {

// Keeps the stored bytes in the extras only when Name cannot give them back: when Name differs
// from the deciphered bytes and, for OEM names, its OEM conversion differs as well. StoredNameOf
// records which Name those bytes belong to.
void NameFromStored(TDirItem& item, const std::string& stored, bool enciphered, bool oem, bool utf8) {
  std::string plain = stored;
  if (enciphered) DecipherName(plain);
  item.Name = ReadableName(plain, false, oem, utf8);
  if (item.Name != plain && (oem ? AnsiToOem(item.Name) : item.Name) != plain) {
    TDirItemExtras& x = item.extras();
    x.StoredName = stored;
    x.StoredNameOf = item.Name;
    x.StoredNameEnciphered = enciphered;
  }
}

// tail must hold nameLength name bytes, then extraLength extra-field bytes, then commentLength
// comment bytes, all readable.
TDirItem DirItemFromRecord(const TArcZipCentralDir& header, const std::uint8_t* tail, bool enciphered, bool oem) {
  TDirItem item;
  item.header = header;
  NameFromStored(item, std::string(reinterpret_cast<const char*>(tail), header.nameLength), enciphered, oem,
                 (header.flags & kFlagUtf8Name) != 0);
  const std::uint8_t* extra = tail + header.nameLength;
  std::size_t extraLeft = header.extraLength;
  // Each block is a 2-byte id and a 2-byte size followed by its data; fewer than 4 bytes left end
  // the loop and are dropped.
  while (extraLeft >= 4) {
    TArcExtraFieldDataBlock block;
    block.id = le::getU16(extra);
    const std::size_t stated = le::getU16(extra + 2);
    extra += 4;
    extraLeft -= 4;
    // A stated size past the extra field's end is cut to what remains: a size of 20 with 6 bytes
    // left takes 6 and ends the loop.
    const std::size_t dataSize = std::min(stated, extraLeft);
    block.data.assign(reinterpret_cast<const char*>(extra), dataSize);
    extra += dataSize;
    extraLeft -= dataSize;
    TDirItemExtras& x = item.extras();
    if (block.id == kZip64ExtraId) {
      item.HasZip64 = true;
      const auto* d = reinterpret_cast<const std::uint8_t*>(block.data.data());
      std::size_t at = 0;
      // Zip64 values appear in order only for header fields that hold the kNoValue32 marker.
      // take64 advances by 8 even when too few bytes remain, so a short block leaves that value
      // and every later one unchanged.
      auto take64 = [&](std::uint64_t& v) {
        if (at + 8 <= dataSize) v = le::getU64(d + at);
        at += 8;
      };
      if (header.uncompressedSize == kNoValue32) take64(x.UncompressedSize64);
      if (header.compressedSize == kNoValue32) take64(x.CompressedSize64);
      if (header.localHeaderOffset == kNoValue32) take64(x.LocalOffset64);
      // The disk number has a 4-byte slot, but only its low 16 bits are read.
      if (header.diskNumberStart == kNoValue16 && at + 4 <= dataSize) x.DiskStart32 = le::getU16(d + at);
    }
    // Every block, the Zip64 one included, is kept in ExtraBlocks in file order.
    x.ExtraBlocks.push_back(std::move(block));
  }
  const auto* comment = reinterpret_cast<const char*>(tail + header.nameLength + header.extraLength);
  if (header.commentLength > 0)
    item.extras().Comment.assign(comment, header.commentLength);
  item.Modified = false;
  item.CompressionMode = 0;
  return item;
}

// Folds each 16-bit value into a 64-bit state by xor then multiply, so the order of the values
// changes the hash.
std::size_t PackedDirectory::ShapeKeyHash::operator()(const ShapeKey& key) const {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint16_t v : key) {
    h ^= v;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

// Lists every field a Shape keeps, with 32-bit fields split into halves, then the enciphered flag
// and a constant 0. The fields that add zeroes give constant values.
PackedDirectory::ShapeKey PackedDirectory::keyOf(const Shape& s) {
  const TArcZipCentralDir& f = s.fixed;
  return {static_cast<std::uint16_t>(f.signature), static_cast<std::uint16_t>(f.signature >> 16), f.versionMadeBy,
          f.versionNeeded, f.flags, f.method, f.time, f.date, f.extraLength, f.commentLength, f.diskNumberStart,
          f.internalAttributes, static_cast<std::uint16_t>(f.externalAttributes),
          static_cast<std::uint16_t>(f.externalAttributes >> 16), static_cast<std::uint16_t>(s.enciphered), 0};
}

void PackedDirectory::reserve(std::size_t entries, std::size_t tailBytes) {
  entries_.reserve(entries);
  tails_.reserve(tailBytes);
}

bool PackedDirectory::add(const TArcZipCentralDir& header, const std::uint8_t* tail, bool enciphered) {
  // Summed in size_t, since three 16-bit lengths together can exceed 65535.
  const std::size_t length = std::size_t{header.nameLength} + header.extraLength + header.commentLength;
  // Entry offsets into tails_ are 32-bit, so a record that would push tails_ past that range is
  // refused and nothing is added.
  if (tails_.size() + length > std::numeric_limits<std::uint32_t>::max()) return false;
  Shape shape{header, enciphered};
  // Per-entry values are zeroed so that entries differing only in them share one Shape; headerOf
  // puts them back and recomputes nameLength.
  shape.fixed.crc32 = shape.fixed.compressedSize = shape.fixed.uncompressedSize = shape.fixed.localHeaderOffset = 0;
  shape.fixed.nameLength = 0;
  const ShapeKey key = keyOf(shape);
  // Most entries have the shape of the one before.
  std::uint32_t index;
  if (!shapes_.empty() && keyOf(shapes_.back()) == key) {
    index = static_cast<std::uint32_t>(shapes_.size() - 1);
  } else if (!entries_.empty() && keyOf(shapes_[entries_.back().shape]) == key) {
    index = entries_.back().shape;
  } else {
    // Otherwise the map finds an equal shape, or records this one at the end of shapes_.
    const auto [at, made] = shapeIndex_.try_emplace(key, static_cast<std::uint32_t>(shapes_.size()));
    if (made) shapes_.push_back(shape);
    index = at->second;
  }
  entries_.push_back({header.crc32, header.compressedSize, header.uncompressedSize, header.localHeaderOffset,
                      static_cast<std::uint32_t>(tails_.size()), index});
  tails_.insert(tails_.end(), tail, tail + length);
  return true;
}

void PackedDirectory::finish() {
  // Swapping with an empty map releases its memory, which clear would keep. After this, add
  // matches only against the last shape and the last entry's shape, so an equal earlier shape may
  // be stored again.
  std::unordered_map<ShapeKey, std::uint32_t, ShapeKeyHash>().swap(shapeIndex_);
  shapes_.shrink_to_fit();
}

std::size_t PackedDirectory::tailEnd(std::size_t index) const {
  return index + 1 < entries_.size() ? entries_[index + 1].tailAt : tails_.size();
}

TArcZipCentralDir PackedDirectory::headerOf(const Entry& e, std::size_t tailLength) const {
  TArcZipCentralDir h = shapes_[e.shape].fixed;
  h.crc32 = e.crc32;
  h.compressedSize = e.compressedSize;
  h.uncompressedSize = e.uncompressedSize;
  h.localHeaderOffset = e.localHeaderOffset;
  // Example: 30 tail bytes with 12 extra and 0 comment bytes give a name length of 18.
  h.nameLength = static_cast<std::uint16_t>(tailLength - h.extraLength - h.commentLength);
  return h;
}

// index must lie in 0..count-1; it is not checked.
TDirItem PackedDirectory::item(int index) const {
  const auto i = static_cast<std::size_t>(index);
  const Entry& e = entries_[i];
  return DirItemFromRecord(headerOf(e, tailEnd(i) - e.tailAt), tails_.data() + e.tailAt, shapes_[e.shape].enciphered,
                           oem_);
}

std::string PackedDirectory::name(int index) const {
  const auto i = static_cast<std::size_t>(index);
  const Entry& e = entries_[i];
  const TArcZipCentralDir h = headerOf(e, tailEnd(i) - e.tailAt);
  // The raw stored bytes are passed with the shape's enciphered flag, where NameFromStored
  // deciphers first and passes false.
  return ReadableName(std::string(reinterpret_cast<const char*>(tails_.data() + e.tailAt), h.nameLength),
                      shapes_[e.shape].enciphered, oem_, h.flags & kFlagUtf8Name);
}

// Scans from start, a negative start counting as 0. A plain entry matches when its readable name
// equals name, and an enciphered one when its raw stored bytes equal stored. Returns the first
// match, or -1.
int PackedDirectory::findStoredName(std::string_view stored, const std::string& name, int start) const {
  for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const Shape& shape = shapes_[e.shape];
    if (!shape.enciphered) {
      if (this->name(static_cast<int>(i)) == name) return static_cast<int>(i);
      continue;
    }
    const std::size_t nameLength = tailEnd(i) - e.tailAt - shape.fixed.extraLength - shape.fixed.commentLength;
    if (std::string_view(reinterpret_cast<const char*>(tails_.data() + e.tailAt), nameLength) == stored)
      return static_cast<int>(i);
  }
  return -1;
}

// All or nothing: the first pass checks every entry and the second changes them. An offset of
// kNoValue32, or a result outside 0..kNoValue32-1, fails. For example, offset 100 with delta -200
// gives -100, so false is returned and no entry moves.
bool PackedDirectory::shiftLocalOffsets(std::int64_t delta) {
  for (const Entry& e : entries_) {
    const std::int64_t moved = static_cast<std::int64_t>(e.localHeaderOffset) + delta;
    if (e.localHeaderOffset == kNoValue32 || moved < 0 || moved >= static_cast<std::int64_t>(kNoValue32)) return false;
  }
  for (Entry& e : entries_) e.localHeaderOffset = static_cast<std::uint32_t>(e.localHeaderOffset + delta);
  return true;
}

}  // namespace brenquil
