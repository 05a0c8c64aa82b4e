#include "archive/dir_item.h"

#include <algorithm>

#include "archive/arc_exception.h"

namespace brenquil {

std::uint64_t TDirItem::uncompressedSize() const {
  return header.uncompressedSize == kNoValue32 && HasZip64 ? UncompressedSize64 : header.uncompressedSize;
}
std::uint64_t TDirItem::compressedSize() const {
  return header.compressedSize == kNoValue32 && HasZip64 ? CompressedSize64 : header.compressedSize;
}
std::uint64_t TDirItem::localOffset() const {
  return header.localHeaderOffset == kNoValue32 && HasZip64 ? LocalOffset64 : header.localHeaderOffset;
}

void TDirItem::setLocalOffset(std::uint64_t offset) {
  if (offset >= kNoValue32) {
    HasZip64 = true;
    header.localHeaderOffset = kNoValue32;
    LocalOffset64 = offset;
  } else {
    header.localHeaderOffset = static_cast<std::uint32_t>(offset);
    LocalOffset64 = offset;
  }
}

void TDirItem::releaseSource() {
  OwnedSource.reset();
  OwnsSource = false;
  SourceStream = nullptr;
}

void TArcDirArray::SetCount(int count) {
  if (count < 0) throw MakeArcException({}, native::kDirIndex);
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
  return &items_[static_cast<std::size_t>(index)];
}

const TDirItem* TArcDirArray::GetItemPtr(int index) const {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 2);
  return &items_[static_cast<std::size_t>(index)];
}

void TArcDirArray::SetItem(int index, const TDirItem& item) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, 3);
  items_[static_cast<std::size_t>(index)] = item;
}

void TArcDirArray::DeleteItem(int index) {
  if (index < 0 || index >= GetCount()) throw MakeArcException({}, native::kDirIndex);
  items_.erase(items_.begin() + index);
}

void TArcDirArray::ClearTags() {
  for (TDirItem& item : items_) item.Tagged = false;
}

int TArcDirArray::FileExists(const std::string& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameTextAnsi(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

char LowerAnsi(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextAnsi(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAnsi(a[i]) != LowerAnsi(b[i])) return false;
  return true;
}

}  // namespace brenquil
