#pragma once
// Memory for large pixel buffers. A fresh buffer costs one page fault per
// 4 KiB page on first touch, which for a 12-megapixel bitmap outweighs the
// work done on its pixels; large buffers are therefore aligned to 2 MiB and
// offered to the kernel as transparent huge pages (where it allows them),
// which takes a few hundred faults instead of thousands. Small buffers come
// from the ordinary heap.

#include <cstddef>
#include <new>

// Allocates bytes; large blocks are huge-page aligned and advised as such.
// Throws std::bad_alloc.
void* AllocatePixelMemory(std::size_t bytes);
// Frees a block of AllocatePixelMemory given the same size.
void FreePixelMemory(void* block, std::size_t bytes) noexcept;

// A standard allocator over AllocatePixelMemory, for std::vector of pixels.
template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() noexcept = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocatePixelMemory(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreePixelMemory(block, count * sizeof(T)); }

  template <class U>
  bool operator==(const TPixelAllocator<U>&) const noexcept {
    return true;
  }
};
