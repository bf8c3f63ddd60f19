#include "framework/vcl/BufferedFileStream.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

namespace {

static_assert((TBufferedFileStream::BufferSize & (TBufferedFileStream::BufferSize - 1)) == 0,
              "blocks are aligned by masking");

std::int64_t BlockOf(std::int64_t position) { return position & ~(TBufferedFileStream::BufferSize - 1); }

}  // namespace

TBufferedFileStream::TBufferedFileStream(const std::string& fileName, std::uint16_t mode)
    : FFile(NewObject<TFileStream>(fileName, mode)), FOwnsFile(true) {
  Init();
}

TBufferedFileStream::TBufferedFileStream(THandleStream* file, TStreamOwnership ownership)
    : FFile(file), FOwnsFile(ownership == soOwned) {
  if (FFile == nullptr) throw EStreamError("Kein Dateistrom zum Puffern");
  Init();
}

void TBufferedFileStream::Init() {
  try {
    FBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(BufferSize);
  } catch (...) {
    if (FOwnsFile) FFile->Free();
    throw;
  }
  // The descriptor's access mode decides what the file takes, so a write to
  // a file opened for reading fails at once, as it does unbuffered.
  const int flags = ::fcntl(FFile->Handle(), F_GETFL);
  if (flags >= 0) {
    FCanRead = (flags & O_ACCMODE) != O_WRONLY;
    FCanWrite = (flags & O_ACCMODE) != O_RDONLY;
  }
  FFilePosition = FFile->Seek(0, soCurrent);
  FPosition = std::max<std::int64_t>(FFilePosition, 0);
  FSize = std::max<std::int64_t>(FFile->GetSize(), 0);
  Forget(FPosition);
}

TBufferedFileStream::~TBufferedFileStream() {
  WriteOut();
  if (FOwnsFile) FFile->Free();
}

// Empties the buffer and makes it stand for the block that holds position.
void TBufferedFileStream::Forget(std::int64_t position) {
  FBlockStart = BlockOf(position);
  FValidBegin = FValidEnd = position - FBlockStart;
  FDirtyBegin = FDirtyEnd = 0;
}

bool TBufferedFileStream::MoveFileTo(std::int64_t position) {
  if (FFilePosition != position) FFilePosition = FFile->Seek(position, soBeginning);
  return FFilePosition == position;
}

std::int64_t TBufferedFileStream::FileRead(std::int64_t position, std::uint8_t* buffer, std::int64_t count) {
  if (!MoveFileTo(position)) return 0;
  const std::int64_t n = std::max<std::int64_t>(FFile->Read(buffer, count), 0);
  FFilePosition += n;
  return n;
}

std::int64_t TBufferedFileStream::FileWrite(std::int64_t position, const std::uint8_t* buffer, std::int64_t count) {
  if (!MoveFileTo(position)) return 0;
  const std::int64_t n = std::max<std::int64_t>(FFile->Write(buffer, count), 0);
  FFilePosition += n;
  return n;
}

// Answers false when the file did not take every byte; those bytes are lost
// and the stream's size follows the file again.
bool TBufferedFileStream::WriteOut() {
  if (FDirtyBegin == FDirtyEnd) return true;
  const std::int64_t begin = FDirtyBegin;
  const std::int64_t length = FDirtyEnd - FDirtyBegin;
  FDirtyBegin = FDirtyEnd = 0;
  if (FileWrite(FBlockStart + begin, FBuffer.get() + begin, length) == length) return true;
  Forget(FPosition);
  FSize = std::max<std::int64_t>(FFile->GetSize(), 0);
  return false;
}

// Loads the block that holds the position; the buffer holds nothing unwritten.
void TBufferedFileStream::Fill() {
  Forget(FPosition);
  FValidBegin = 0;
  FValidEnd = FileRead(FBlockStart, FBuffer.get(), std::min(BufferSize, FSize - FBlockStart));
}

void TBufferedFileStream::ReadBuffer(void* buffer, std::int64_t count) {
  const std::int64_t offset = FPosition - FBlockStart;
  if (count > 0 && offset >= FValidBegin && count <= FValidEnd - offset && FCanRead) {
    const std::uint8_t* from = FBuffer.get() + offset;
    switch (count) {  // the sizes of the values, copied without a call
      case 1: std::memcpy(buffer, from, 1); break;
      case 2: std::memcpy(buffer, from, 2); break;
      case 4: std::memcpy(buffer, from, 4); break;
      case 8: std::memcpy(buffer, from, 8); break;
      case 12: std::memcpy(buffer, from, 12); break;
      default: std::memcpy(buffer, from, static_cast<std::size_t>(count)); break;
    }
    FPosition += count;
    return;
  }
  TStream::ReadBuffer(buffer, count);
}

void TBufferedFileStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && WriteBuffered(buffer, count)) return;
  TStream::WriteBuffer(buffer, count);
}

std::int64_t TBufferedFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || !FCanRead || FPosition >= FSize) return 0;
  count = std::min(count, FSize - FPosition);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t offset = FPosition - FBlockStart;
    if (offset >= FValidBegin && offset < FValidEnd) {
      const std::int64_t n = std::min(count - done, FValidEnd - offset);
      std::memcpy(out + done, FBuffer.get() + offset, static_cast<std::size_t>(n));
      FPosition += n;
      done += n;
      continue;
    }
    // The file must hold what the buffer held before it is read again.
    if (!WriteOut()) throw EWriteError(SWriteError);
    const std::int64_t left = count - done;
    if (left >= BufferSize) {
      // A long read goes straight into the caller's memory.
      const std::int64_t n = FileRead(FPosition, out + done, left);
      FPosition += n;
      done += n;
      Forget(FPosition);
      break;
    }
    Fill();
    if (FPosition - FBlockStart >= FValidEnd) break;  // the file is shorter than it was
  }
  return done;
}

std::int64_t TBufferedFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0 || !FCanWrite) return 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t left = count - done;
    const std::int64_t offset = FPosition - FBlockStart;
    if (FValidBegin == FValidEnd) {
      if (left >= BufferSize) {
        // A long write goes straight from the caller's memory.
        const std::int64_t n = FileWrite(FPosition, in + done, left);
        FPosition += n;
        FSize = std::max(FSize, FPosition);
        done += n;
        Forget(FPosition);
        break;
      }
      if (offset >= 0 && offset < BufferSize) FValidBegin = FValidEnd = offset;
    }
    // Bytes go into the buffer where they continue or overwrite what it
    // holds, so what it holds never has a gap.
    if (offset >= FValidBegin && offset <= FValidEnd && offset < BufferSize) {
      const std::int64_t n = std::min(left, BufferSize - offset);
      std::memcpy(FBuffer.get() + offset, in + done, static_cast<std::size_t>(n));
      MarkWritten(offset, n);
      done += n;
      continue;
    }
    if (FDirtyBegin != FDirtyEnd && left < BufferSize && FPosition + left <= FBlockStart + FValidBegin) {
      // A short write before the bytes waiting in the buffer (a header
      // patched at the end of a chunk) goes straight to the file, so the
      // block is still written out whole.
      const std::int64_t n = FileWrite(FPosition, in + done, left);
      FPosition += n;
      FSize = std::max(FSize, FPosition);
      done += n;
      break;
    }
    // Elsewhere, or the block is full: write it out and go on in the block
    // of the position.
    if (!WriteOut()) break;
    Forget(FPosition);
  }
  return done;
}

std::int64_t TBufferedFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = FPosition; break;
    case soEnd: base = FSize; break;
    default:
      FFilePosition = -1;
      return FFile->Seek(offset, origin);
  }
  std::int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    // The file refuses it as it would refuse an unbuffered seek.
    FFilePosition = -1;
    FFile->Seek(-1, soBeginning);
    return -1;
  }
  FPosition = target;
  return target;
}

void TBufferedFileStream::SetSize(std::int64_t newSize) {
  Flush();
  FFilePosition = -1;
  FFile->SetSize(newSize);
  FSize = std::max<std::int64_t>(FFile->GetSize(), 0);
  FFilePosition = FFile->Seek(0, soCurrent);
  FPosition = std::max<std::int64_t>(FFilePosition, 0);
  Forget(FPosition);
}

void TBufferedFileStream::Flush() {
  if (!WriteOut()) throw EWriteError(SWriteError);
}

void TBufferedFileStream::Discard() {
  Forget(FPosition);
  FSize = std::max<std::int64_t>(FFile->GetSize(), 0);
}
