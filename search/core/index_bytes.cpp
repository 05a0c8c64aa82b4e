/*
 * Allocates IndexBytes blocks: under 2 MiB with malloc, else rounded up to a 2 MiB multiple,
 * aligned, and advised for huge pages on Linux. allocate() may raise the capacity it is given, and
 * the constructor keeps that value. resize grows by at least doubling and copies only the bytes in
 * use.
 */
#include "search/core/index_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brenquil {
namespace {

// 2 MiB, the size of one large page.
constexpr std::size_t kLargePage = 2u << 20;

std::uint8_t* allocate(std::size_t& capacity) {
  if (capacity < kLargePage) {
    // At least one byte, so a zero capacity still gets a real block.
    auto* p = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(capacity, 1)));
    if (!p) throw std::bad_alloc();
    return p;
  }
  // aligned_alloc needs a multiple of the alignment: 5 MiB rounds up to 6 MiB.
  capacity = (capacity + kLargePage - 1) / kLargePage * kLargePage;
  auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kLargePage, capacity));
  if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  ::madvise(p, capacity, MADV_HUGEPAGE);  // a hint: without it the block still works
#endif
  return p;
}

}  // namespace

IndexBytes::IndexBytes(std::size_t capacity) : capacity_(capacity) { data_.reset(allocate(capacity_)); }

IndexBytes IndexBytes::CopyOf(const void* data, std::size_t size) {
  IndexBytes bytes(size);
  if (size > 0) std::memcpy(bytes.data(), data, size);
  bytes.size_ = size;
  return bytes;
}

void IndexBytes::resize(std::size_t size) {
  if (size > capacity_) {
    // Capacity 4 MiB, size 5 MiB: the new block holds 8 MiB.
    IndexBytes larger(std::max(size, capacity_ * 2));
    if (size_ > 0) std::memcpy(larger.data(), data(), size_);
    data_ = std::move(larger.data_);
    capacity_ = larger.capacity_;
  }
  size_ = size;
}

}  // namespace brenquil
