/*
 * Reads, writes and resizes a byte block that is either borrowed or owned. FCapacity tells which:
 * 0 means the block must be neither freed nor written, more means it was allocated here. Write and
 * SetSize get room through GrowFor or SetCapacity before they touch memory, and SetCapacity copies
 * a borrowed block on the way. FSize counts the valid bytes and may be less than FCapacity in an
 * owned block.
 */
#include "framework/vcl/MemoryStream.h"

#include "framework/vcl/FileStream.h"
#include "framework/vcl/SafeFileStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

const char* const SMemoryStreamError = "Nicht genug Speicher für den Speicher-Stream";
const char* const SNegativeSize = "Ungültige Größe für einen Speicher-Stream";

// Steps of whole pages keep many small writes from reallocating each time.
constexpr std::int64_t MemoryDelta = 8192;
constexpr std::int64_t MaxBlockSize = std::numeric_limits<std::ptrdiff_t>::max() / 2;

std::int64_t AddSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  // A sum can only overflow in the direction of b, so the sign of b picks the limit.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

}  // namespace

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  std::int64_t left = FSize - FPosition;
  if (left <= 0) return 0;
  // With 10 bytes and position 7, a request for 5 copies and answers 3.
  std::int64_t n = std::min(count, left);
  std::memcpy(buffer, static_cast<const char*>(FMemory) + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition = AddSaturated(FPosition, offset); break;
    case soEnd: FPosition = AddSaturated(FSize, offset); break;
  }
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) { stream->WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
  SaveToStream(file.get());
  // Reached only when SaveToStream did not raise, so a failed write is never committed.
  file->Commit();
}

void TCustomMemoryStream::SetPointer(void* memory, std::int64_t size) {
  FMemory = memory;
  FSize = memory ? std::max<std::int64_t>(size, 0) : 0;
}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::SetPointer(void* memory, std::int64_t size) {
  // Only an owned block is freed. With FCapacity back at 0, the next Write copies the new block
  // instead of altering it.
  if (FCapacity > 0) std::free(FMemory);
  FCapacity = 0;
  TCustomMemoryStream::SetPointer(memory, size);
}

void TMemoryStream::SetCapacity(std::int64_t newCapacity) {
  if (newCapacity <= 0) {
    if (FCapacity > 0) std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  if (newCapacity == FCapacity) return;
  if (newCapacity > MaxBlockSize) throw EStreamError(SMemoryStreamError);
  void* block;
  if (FCapacity > 0) {
    // realloc keeps the old block when it fails, and FMemory is set only after the check, so the
    // stream still has its content when this raises.
    block = std::realloc(FMemory, static_cast<std::size_t>(newCapacity));
    if (block == nullptr) throw EStreamError(SMemoryStreamError);
  } else {
    // The block shown so far is not ours: copy it into one of our own.
    block = std::malloc(static_cast<std::size_t>(newCapacity));
    if (block == nullptr) throw EStreamError(SMemoryStreamError);
    if (FMemory) std::memcpy(block, FMemory, static_cast<std::size_t>(std::min(FSize, newCapacity)));
  }
  FMemory = block;
  FCapacity = newCapacity;
}

void TMemoryStream::GrowFor(std::int64_t neededSize) {
  if (neededSize <= FCapacity) return;
  if (neededSize > MaxBlockSize) throw EStreamError(SMemoryStreamError);
  // Growing by at least half keeps reallocations rare. With 8192 bytes owned, a need for 8193
  // gives 12288, rounded up to 16384. The check above keeps these sums from overflowing.
  std::int64_t capacity = std::max(neededSize, FCapacity + FCapacity / 2);
  capacity = std::min((capacity + MemoryDelta - 1) / MemoryDelta * MemoryDelta, MaxBlockSize);
  SetCapacity(capacity);
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError(SNegativeSize);
  if (newSize > FSize) {
    GrowFor(newSize);
    // Shrinking keeps an owned block, so bytes past FSize may hold former content and must be
    // cleared.
    std::memset(static_cast<char*>(FMemory) + FSize, 0, static_cast<std::size_t>(newSize - FSize));
  } else if (FCapacity == 0 && newSize > 0) {
    SetCapacity(newSize);  // a shortened view becomes our own copy
  } else if (newSize == 0) {
    SetCapacity(0);
  }
  FSize = newSize;
  if (FPosition > newSize) FPosition = newSize;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  std::int64_t end;
  if (__builtin_add_overflow(FPosition, count, &end)) return 0;
  if (end > FSize) {
    GrowFor(end);
    // A position beyond the end leaves a gap: with size 4 and position 10, writing 2 bytes zeroes
    // bytes 4 to 9 and makes the size 12.
    if (FPosition > FSize)
      std::memset(static_cast<char*>(FMemory) + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
    FSize = end;
  } else if (FCapacity == 0) {
    SetCapacity(FSize);  // never write into a block we only show
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
  stream->SetPosition(0);
  std::int64_t count = stream->GetSize();
  // Sized first, so that FMemory has room for count bytes; for 0 the block is gone and nothing is
  // read.
  SetSize(count);
  if (count != 0) stream->ReadBuffer(FMemory, count);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite | fmRegularFileOnly));
  LoadFromStream(file.get());
}
