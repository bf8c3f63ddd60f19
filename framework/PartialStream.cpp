/*
 * Maps reads and writes at a window-relative position onto a shared source stream. Seek only
 * records the position; Read and Write test it against the window and pass the transfer to
 * AtSource, which moves the source and puts it back. Calls on windows of one source must therefore
 * not overlap.
 */
#include "framework/PartialStream.h"

#include <algorithm>
#include <limits>

namespace {

// Overflow needs two operands of the same sign, so the sign of b picks the limit.
std::int64_t AddSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

}  // namespace

TPartialStream::TPartialStream(TStream* source, std::int64_t offset, std::int64_t size, bool limitOffset)
    : FSource(source), FOffset(std::max<std::int64_t>(offset, 0)) {
  if (limitOffset) FOffset = std::min(FOffset, std::max<std::int64_t>(FSource->GetSize(), 0));
  // Needs the final FOffset: with a 100-byte source and offset 120 the limit moves it to 100, and
  // the size is 0 either way.
  SetWindowSize(size);
}

void TPartialStream::SetWindowSize(std::int64_t size) {
  std::int64_t available = std::max<std::int64_t>(FSource->GetSize() - FOffset, 0);
  FSize = std::clamp<std::int64_t>(size, 0, available);
}

std::int64_t TPartialStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition = AddSaturated(FPosition, offset); break;
    case soEnd: FPosition = AddSaturated(FSize, offset); break;
  }
  return FPosition;
}

template <class Transfer>
std::int64_t TPartialStream::AtSource(std::int64_t count, Transfer transfer) {
  std::int64_t target;
  // Seek accepts positions up to the 64-bit maximum, so this sum can overflow; the source is then
  // left unmoved.
  if (__builtin_add_overflow(FOffset, FPosition, &target)) return 0;
  std::int64_t saved = FSource->GetPosition();
  std::int64_t done = 0;
  try {
    // If the source lands elsewhere nothing is transferred, and a negative result counts as 0, so
    // FPosition never moves back.
    if (FSource->Seek(target, soBeginning) == target) done = std::max<std::int64_t>(transfer(count), 0);
  } catch (...) {
    FSource->SetPosition(saved);
    throw;
  }
  FSource->SetPosition(saved);
  FPosition += done;
  return done;
}

std::int64_t TPartialStream::Read(void* buffer, std::int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  std::int64_t left = FSize - FPosition;
  if (left <= 0) return 0;
  return AtSource(std::min(count, left), [&](std::int64_t n) { return FSource->Read(buffer, n); });
}

std::int64_t TPartialStream::Write(const void* buffer, std::int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  if (!FGrowable) {
    std::int64_t left = FSize - FPosition;
    if (left <= 0) return 0;
    count = std::min(count, left);
  }
  std::int64_t written = AtSource(count, [&](std::int64_t n) { return FSource->Write(buffer, n); });
  // In a growable window of size 10, writing 5 bytes at position 8 makes the size 13.
  if (FPosition > FSize) FSize = FPosition;
  return written;
}
