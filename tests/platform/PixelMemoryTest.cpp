/*
 * Allocates raw pixel blocks from zero bytes to just over 20 MiB, fills them, reads them back and
 * frees them with the byte count they were requested with, then uses std::vector with the pixel
 * allocator.
 */
#include "platform/PixelMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Large blocks start on a huge-page boundary; small ones are ordinary heap
// blocks. Every byte of either can be written and read back.
TEST(PixelMemory, BlocksOfEverySizeAreUsable) {
  for (std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(4096), (std::size_t(8) << 20) - 4,
                            std::size_t(8) << 20, (std::size_t(20) << 20) + 12}) {
    auto* block = static_cast<std::uint8_t*>(AllocatePixelMemory(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    if (bytes >= (std::size_t(8) << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t(2) << 20), 0u) << bytes;
    }
    // The stride of 4093 is below 4096, so no 4 KiB page is skipped.
    for (std::size_t i = 0; i < bytes; i += 4093) block[i] = std::uint8_t(i);
    if (bytes > 0) block[bytes - 1] = 0xAB;
    // The last byte now holds 0xAB, so the bound stops short of it; written as i + 1, it cannot
    // wrap at zero bytes.
    for (std::size_t i = 0; i + 1 < bytes; i += 4093) EXPECT_EQ(block[i], std::uint8_t(i)) << bytes;
    if (bytes > 0) {
      EXPECT_EQ(block[bytes - 1], 0xAB);
    }
    FreePixelMemory(block, bytes);
  }
}

TEST(PixelMemory, VectorsOfPixelsStartZeroedAndRefuseImpossibleSizes) {
  std::vector<std::uint32_t, TPixelAllocator<std::uint32_t>> pixels(std::size_t(3) << 20);
  EXPECT_EQ(pixels.front(), 0u);
  EXPECT_EQ(pixels.back(), 0u);
  pixels.back() = 7;
  std::vector<std::uint32_t, TPixelAllocator<std::uint32_t>> copy = pixels;
  EXPECT_EQ(copy.back(), 7u);
  TPixelAllocator<std::uint32_t> allocator;
  // At four bytes an element, this count overflows size_t.
  EXPECT_THROW(allocator.allocate(std::size_t(-1) / 2), std::bad_alloc);
}

}  // namespace
