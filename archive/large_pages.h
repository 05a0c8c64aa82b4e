#pragma once

// An allocator for the few arrays that grow to tens or hundreds of megabytes (the entries of
// a directory of a million members). On a virtual machine the first touch of every fresh
// 4 KiB page costs several microseconds; arrays of 2 MiB and more are mapped on their own
// and ask the kernel for large pages, smaller ones come from the normal heap.
#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

namespace brenquil {

template <class T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr std::size_t kLargeBytes = 2u << 20;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) return std::allocator<T>().allocate(n);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) std::allocator<T>().deallocate(p, n);
    else ::munmap(p, bytes);
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace brenquil
