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
      storedName_(other.storedName_),
      extras_(other.extras_ ? std::make_unique<TDirItemExtras>(*other.extras_) : nullptr) {}

TDirItem& TDirItem::operator=(const TDirItem& other) {
  if (this != &other) *this = TDirItem(other);
  return *this;
}

TDirItem::~TDirItem() = default;

TDirItemExtras& TDirItem::extras() {
  if (!extras_) extras_ = std::make_unique<TDirItemExtras>();
  return *extras_;
}

const TDirItemExtras& TDirItem::extras() const {
  static const TDirItemExtras none;
  return extras_ ? *extras_ : none;
}

std::uint64_t TDirItem::uncompressedSize() const {
  return header.uncompressedSize == kNoValue32 && HasZip64 ? extras().UncompressedSize64 : header.uncompressedSize;
}
std::uint64_t TDirItem::compressedSize() const {
  return header.compressedSize == kNoValue32 && HasZip64 ? extras().CompressedSize64 : header.compressedSize;
}
std::uint64_t TDirItem::localOffset() const {
  return header.localHeaderOffset == kNoValue32 && HasZip64 ? extras().LocalOffset64 : header.localHeaderOffset;
}

void TDirItem::setLocalOffset(std::uint64_t offset) {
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

void TDirItem::settleName() {
  if (!storedName_) return;
  Name = ReadableName(std::move(Name), true, storedName_ == kStoredOem, header.flags & kFlagUtf8Name);
  storedName_ = 0;
}

void TDirItem::releaseSource() {
  if (!extras_) return;
  extras_->OwnedSource.reset();
  extras_->OwnsSource = false;
  extras_->SourceStream = nullptr;
}

void TArcDirArray::SetCount(int count) {
  if (count < 0) throw MakeArcException({}, native::kDirIndex);
  dropIndex();
  const auto n = static_cast<std::size_t>(count);
  if (n > items_.capacity()) {
    // Growth step doubles before each growth, from 1000 up to 10000.
    growthStep_ = std::min<std::size_t>(growthStep_ * 2, 10000);
    items_.reserve(std::max(n, items_.capacity() + growthStep_));
  }
  items_.resize(n);
}

TDirItem TArcDirArray::GetItem(int index) const { return *GetItemPtr(index); }

TDirItem* TArcDirArray::GetItemPtr(int index) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 2);
  TDirItem& item = items_[static_cast<std::size_t>(index)];
  item.settleName();
  return &item;
}

const TDirItem* TArcDirArray::GetItemPtr(int index) const {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 2);
  const TDirItem& item = items_[static_cast<std::size_t>(index)];
  // The readable name is the same entry's name in another form, made once.
  if (item.hasStoredName()) const_cast<TDirItem&>(item).settleName();
  return &item;
}

void TArcDirArray::SetItem(int index, const TDirItem& item) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 3);
  items_[static_cast<std::size_t>(index)] = item;
  dropIndex();
}

void TArcDirArray::DeleteItem(int index) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, native::kDirIndex);
  items_.erase(items_.begin() + index);
  dropIndex();
}

void TArcDirArray::ClearTags() {
  for (TDirItem& item : items_) item.Tagged = false;
}

void TArcDirArray::Append(TDirItem item) {
  if (indexed_) byName_.emplace(FoldAnsiCase(item.Name), static_cast<int>(items_.size()));
  items_.push_back(std::move(item));
}

int TArcDirArray::FindStoredName(const std::string& stored, const std::string& name, int start) const {
  for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < items_.size(); ++i)
    if (items_[i].Name == (items_[i].hasStoredName() ? stored : name)) return static_cast<int>(i);
  return -1;
}

int TArcDirArray::FileExists(const std::string& name) const {
  if (!indexed_) {
    byName_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i)
      byName_.emplace(FoldAnsiCase(GetItemPtr(static_cast<int>(i))->Name), static_cast<int>(i));
    indexed_ = true;
  }
  const auto hit = byName_.find(FoldAnsiCase(name));
  return hit == byName_.end() ? -1 : hit->second;
}

}  // namespace brenquil
