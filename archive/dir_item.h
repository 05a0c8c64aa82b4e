#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/large_pages.h"
#include "archive/internal/packed_dir.h"
#include "archive/internal/records.h"

namespace brenquil {

class TStream;

struct TArcExtraFieldDataBlock {
  std::uint16_t id = 0;
  std::string data;  // its size is the block's data size
};

enum TArcProcessOperation : std::uint8_t {
  poAdd, poMove, poDelete, poUpdate, poExtract, poTest, poRename, poChangeAttr, poChangeComment, poMakeSFX
};

// The parts of a directory entry that most entries never have: a comment, extra blocks,
// 64-bit sizes, and what only an entry being added or replaced needs (its password and the
// source of its content). A directory read from a file, a million entries in a large book,
// carries one empty pointer for all of them.
struct TDirItemExtras {
  std::string OldName;
  // The name's bytes as read, when they are not what the name would be stored as: written
  // again while the entry still has the name `StoredNameOf` and its cipher state.
  std::string StoredName;
  std::string StoredNameOf;
  bool StoredNameEnciphered = false;
  std::string Comment;
  std::vector<TArcExtraFieldDataBlock> ExtraBlocks;
  std::uint64_t UncompressedSize64 = 0;
  std::uint64_t CompressedSize64 = 0;
  std::uint64_t LocalOffset64 = 0;
  std::uint32_t DiskStart32 = 0;
  std::string Password;
  TStream* SourceStream = nullptr;
  std::shared_ptr<TStream> OwnedSource;  // set when the entry owns SourceStream
  bool OwnsSource = false;
  std::int32_t SourcePosition = 0;
  std::string SourceFileName;
};

// One directory entry in memory. Entries are copied by value; their extras go with them.
struct TDirItem {
  TArcZipCentralDir header;  // the fixed part as stored
  std::string Name;          // ANSI, "/" separators
  // Position of this entry's own record in the snapshot of the running update; -1 for a
  // member added in it. Names cannot say this: two entries may differ only in case, or
  // even have the same name.
  int SnapshotIndex = -1;
  std::uint8_t CompressionMode = 1;
  TArcProcessOperation Operation = poAdd;
  // Flags of one bit each, so that an entry of a large directory stays at 96 bytes.
  bool HasZip64 : 1 = false;
  bool Modified : 1 = false;
  bool Tagged : 1 = false;

  TDirItem() = default;
  TDirItem(const TDirItem& other);
  TDirItem& operator=(const TDirItem& other);
  TDirItem(TDirItem&&) noexcept = default;
  TDirItem& operator=(TDirItem&&) noexcept = default;
  ~TDirItem();

  // The entry's extras, made at the first change; an entry without them reads empty values.
  TDirItemExtras& extras();
  const TDirItemExtras& extras() const;
  bool hasExtras() const { return extras_ != nullptr; }

  // The sizes and offset with the Zip64 values substituted where a field holds 0xFFFFFFFF.
  std::uint64_t uncompressedSize() const;
  std::uint64_t compressedSize() const;
  std::uint64_t localOffset() const;
  void setLocalOffset(std::uint64_t offset);
  bool isEncrypted() const { return (header.flags & kFlagEncrypted) != 0; }
  bool isFolder() const { return (header.externalAttributes & kAttrFolder) != 0; }
  std::uint16_t method() const { return header.method; }
  std::uint32_t crc32() const { return header.crc32; }
  std::uint32_t externalAttributes() const { return header.externalAttributes; }
  // The MS-DOS date and time of the entry's change, in local time.
  std::uint16_t dosDate() const { return header.date; }
  std::uint16_t dosTime() const { return header.time; }
  // The name's bytes are UTF-8 by the entry's flag; otherwise they are in the code page.
  bool hasUtf8Name() const { return (header.flags & kFlagUtf8Name) != 0; }
  // Encrypted with the ZIP family's traditional cipher: a stored or deflated member with the
  // encryption flag, whose wrong password shows only as a bad checksum.
  bool usesZipCrypto() const {
    return isEncrypted() && (header.method == method::kStoredZip || header.method == method::kDeflatedZip);
  }
  void releaseSource();

 private:
  std::unique_ptr<TDirItemExtras> extras_;
};

// The entries of a directory, in large pages once they are many.
using TDirItems = std::vector<TDirItem, LargePageAllocator<TDirItem>>;

// Every entry of a packed directory, made.
TDirItems EntriesOf(const PackedDirectory& packed);

// The growable directory array of a manager. A directory read from a file stays packed
// (PackedDirectory) until something asks to change an entry in place; reading hands out
// entries by value.
class TArcDirArray {
 public:
  int GetCount() const { return packed_ ? packed_->count() : static_cast<int>(items_.size()); }
  void SetCount(int count);
  TDirItem GetItem(int index) const;
  // Every entry in order, without copying entries that are already made.
  template <class F>
  void VisitItems(F&& visit) const {
    if (packed_) {
      for (int i = 0; i < packed_->count(); ++i) {
        const TDirItem item = packed_->item(i);
        visit(item);
      }
    } else {
      for (const TDirItem& item : items_) visit(item);
    }
  }
  // The readable name of an entry, without making the entry.
  std::string GetName(int index) const;
  // An entry to change in place: a packed directory is made into entries first.
  TDirItem* GetItemPtr(int index);
  void SetItem(int index, const TDirItem& item);
  // A packed directory is shared, not copied: it is never changed while shared.
  void Assign(const TArcDirArray& other) {
    items_ = other.items_;
    packed_ = other.packed_;
    dropIndex();
  }
  // Takes a whole directory at once, without copying its entries.
  void Assign(TDirItems items) {
    items_ = std::move(items);
    packed_.reset();
    dropIndex();
  }
  void Assign(std::shared_ptr<PackedDirectory> packed) {
    items_.clear();
    packed_ = std::move(packed);
    dropIndex();
  }
  void DeleteItem(int index);
  // After a name was changed in place.
  void Reindex() { dropIndex(); }
  void Clear() {
    items_.clear();
    packed_.reset();
    dropIndex();
  }
  void ClearTags();
  // Index of the first entry named `name` (compared as SameTextAnsi does), or -1.
  int FileExists(const std::string& name) const;
  // Index of the first entry from `start` on whose enciphered name is stored as `stored`, or
  // whose plain name is `name`; -1 when there is none. No name is deciphered.
  int FindStoredName(const std::string& stored, const std::string& name, int start) const;
  void Append(TDirItem item);
  // Moves every entry's local header offset by `delta` (a stub in front of the archive).
  void ShiftLocalOffsets(std::int64_t delta);

 private:
  void dropIndex() {
    indexed_ = false;
    byName_.clear();
  }
  void unpack();
  TDirItems items_;
  std::shared_ptr<PackedDirectory> packed_;
  // Folded names to their first index, built at the first lookup, so adding many members
  // is not quadratic. Names are set before Append, and in-place edits through GetItemPtr keep
  // the name (up to case); every structural change drops the index.
  mutable std::unordered_map<std::string, int> byName_;
  mutable bool indexed_ = false;
  std::size_t growthStep_ = 500;
};

}  // namespace brenquil
