/*
 * Implements directory entries with their optional extras, and the array that holds them either
 * packed or as made entries. GetItem, GetName and FileExists serve a packed directory without
 * unpacking it. Any in-place change first calls unpack, which makes every entry and drops the
 * packed pointer. A case-folded name index, built at the first FileExists, is dropped by every
 * structural change.
 */
#include "archive/dir_item.h"

#include <algorithm>
#include <memory>

#include "archive/ansi_case.h"
#include "archive/arc_exception.h"
#include "archive/name_codec.h"

namespace brenquil {

TDirItem::TDirItem(const TDirItem& other)
    : header(other.header),
      Name(other.Name),
      SnapshotIndex(other.SnapshotIndex),
      CompressionMode(other.CompressionMode),
      Operation(other.Operation),
      HasZip64(other.HasZip64),
      Modified(other.Modified),
      Tagged(other.Tagged),
      extras_(other.extras_ ? std::make_unique<TDirItemExtras>(*other.extras_) : nullptr) {}

TDirItem& TDirItem::operator=(const TDirItem& other) {
  // Copies into a temporary and move-assigns it, so the extras are deep-copied and a throwing copy
  // leaves this entry untouched.
  if (this != &other) *this = TDirItem(other);
  return *this;
}

TDirItem::~TDirItem() = default;

TDirItemExtras& TDirItem::extras() {
  if (!extras_) extras_ = std::make_unique<TDirItemExtras>();
  return *extras_;
}

const TDirItemExtras& TDirItem::extras() const {
  // An entry without extras reads from one shared empty instance instead of allocating.
  static const TDirItemExtras none;
  return extras_ ? *extras_ : none;
}

std::uint64_t TDirItem::uncompressedSize() const {
  // The 64-bit value is used only when the field holds the marker and the entry is flagged Zip64;
  // otherwise the 32-bit field is returned as is.
  return header.uncompressedSize == kNoValue32 && HasZip64 ? extras().UncompressedSize64 : header.uncompressedSize;
}
std::uint64_t TDirItem::compressedSize() const {
  return header.compressedSize == kNoValue32 && HasZip64 ? extras().CompressedSize64 : header.compressedSize;
}
std::uint64_t TDirItem::localOffset() const {
  return header.localHeaderOffset == kNoValue32 && HasZip64 ? extras().LocalOffset64 : header.localHeaderOffset;
}

void TDirItem::setLocalOffset(std::uint64_t offset) {
  // For example an offset of 0x100000000 stores the marker in the header and the value in the
  // extras, and sets HasZip64.
  if (offset >= kNoValue32) {
    HasZip64 = true;
    header.localHeaderOffset = kNoValue32;
    extras().LocalOffset64 = offset;
  } else {
    // The 64-bit value is read only while the field holds 0xFFFFFFFF.
    header.localHeaderOffset = static_cast<std::uint32_t>(offset);
    if (extras_) extras_->LocalOffset64 = offset;
  }
}

void TDirItem::releaseSource() {
  if (!extras_) return;
  extras_->OwnedSource.reset();
  extras_->OwnsSource = false;
  extras_->SourceStream = nullptr;
}

TDirItems EntriesOf(const PackedDirectory& packed) {
  TDirItems items;
  items.reserve(static_cast<std::size_t>(packed.count()));
  for (int i = 0; i < packed.count(); ++i) items.push_back(packed.item(i));
  return items;
}

void TArcDirArray::unpack() {
  if (!packed_) return;
  items_ = EntriesOf(*packed_);
  packed_.reset();
}

void TArcDirArray::SetCount(int count) {
  if (count < 0) throw MakeArcException({}, native::kDirIndex);
  unpack();
  dropIndex();
  const auto n = static_cast<std::size_t>(count);
  if (n > items_.capacity()) {
    // Growth step doubles before each growth, from 1000 up to 10000.
    growthStep_ = std::min<std::size_t>(growthStep_ * 2, 10000);
    items_.reserve(std::max(n, items_.capacity() + growthStep_));
  }
  items_.resize(n);
}

TDirItem TArcDirArray::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 2);
  return packed_ ? packed_->item(index) : items_[static_cast<std::size_t>(index)];
}

std::string TArcDirArray::GetName(int index) const {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 2);
  return packed_ ? packed_->name(index) : items_[static_cast<std::size_t>(index)].Name;
}

TDirItem* TArcDirArray::GetItemPtr(int index) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 2);
  unpack();
  return &items_[static_cast<std::size_t>(index)];
}

void TArcDirArray::SetItem(int index, const TDirItem& item) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 3);
  unpack();
  items_[static_cast<std::size_t>(index)] = item;
  dropIndex();
}

void TArcDirArray::DeleteItem(int index) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, native::kDirIndex);
  unpack();
  // Erasing shifts every later entry down one place, which is why the name index must go.
  items_.erase(items_.begin() + index);
  dropIndex();
}

void TArcDirArray::ClearTags() {
  // Packed entries carry no tags.
  for (TDirItem& item : items_) item.Tagged = false;
}

void TArcDirArray::Append(TDirItem item) {
  unpack();
  // The index keeps the first position per folded name, so appending a duplicate leaves lookups on
  // the earlier entry.
  if (indexed_) byName_.emplace(FoldAnsiCase(item.Name), static_cast<int>(items_.size()));
  items_.push_back(std::move(item));
}

int TArcDirArray::FindStoredName(const std::string& stored, const std::string& name, int start) const {
  if (packed_) return packed_->findStoredName(stored, name, start);
  // Entries are held with readable names.
  for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < items_.size(); ++i)
    if (items_[i].Name == name) return static_cast<int>(i);
  return -1;
}

void TArcDirArray::ShiftLocalOffsets(std::int64_t delta) {
  if (packed_) {
    // A directory and its snapshot may share the packed entries; moving them is a change.
    if (packed_.use_count() > 1) packed_ = std::make_shared<PackedDirectory>(*packed_);
    if (packed_->shiftLocalOffsets(delta)) return;
    unpack();
  }
  // A negative delta wraps through unsigned arithmetic, which subtracts it modulo 2^64.
  for (TDirItem& item : items_) item.setLocalOffset(item.localOffset() + static_cast<std::uint64_t>(delta));
}

int TArcDirArray::FileExists(const std::string& name) const {
  if (!indexed_) {
    byName_.clear();
    // Names come through GetName, so a packed directory is indexed without making its entries;
    // emplace keeps the first index of duplicates.
    for (int i = 0; i < GetCount(); ++i) byName_.emplace(FoldAnsiCase(GetName(i)), i);
    indexed_ = true;
  }
  const auto hit = byName_.find(FoldAnsiCase(name));
  return hit == byName_.end() ? -1 : hit->second;
}

}  // namespace brenquil
