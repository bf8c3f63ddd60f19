/*
 * Builds size, position, exact-count transfer and copying on the three primitives Read, Write and
 * Seek. GetSize and GetPosition share the stream's one position, which GetSize moves to the end
 * and then puts back. CopyFrom drives two streams through ReadBuffer and WriteBuffer.
 */
#include "framework/vcl/Stream.h"

#include <algorithm>
#include <vector>

const char* const SReadError = "Stream-Lesefehler";
const char* const SWriteError = "Stream-Schreibfehler";

std::int64_t TStream::GetSize() {
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::GetPosition() { return Seek(0, soCurrent); }

void TStream::SetPosition(std::int64_t position) { Seek(position, soBeginning); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count == 0) return;
  if (count < 0 || Read(buffer, count) != count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count == 0) return;
  if (count < 0 || Write(buffer, count) != count) throw EWriteError(SWriteError);
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
  if (count == 0) {
    source->SetPosition(0);
    count = source->GetSize();
  }
  if (count <= 0) return 0;
  std::vector<char> buffer(static_cast<std::size_t>(std::min(count, MaxCopyBufferSize)));
  // A count of 150000 goes as blocks of 61440, 61440 and 27120. A short read or write raises, and
  // the blocks before it stay written.
  for (std::int64_t left = count; left > 0;) {
    std::int64_t block = std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size()));
    source->ReadBuffer(buffer.data(), block);
    WriteBuffer(buffer.data(), block);
    left -= block;
  }
  return count;
}
