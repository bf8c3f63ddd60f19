#include "platform/PixelMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this a buffer spans too few huge pages to be worth the rounding.
constexpr std::size_t kLargeBuffer = std::size_t(8) << 20;

std::size_t RoundedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < kLargeBuffer) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  if (bytes > std::size_t(-1) - kHugePage) throw std::bad_alloc();
  const std::size_t size = RoundedSize(bytes);
  void* block = std::aligned_alloc(kHugePage, size);
  if (block == nullptr) throw std::bad_alloc();
  // Only advice: without transparent huge pages the block works as any other.
  ::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreePixelMemory(void* block, std::size_t) noexcept { std::free(block); }
