#pragma once
// A file stream that moves its bytes through one 64 KB buffer.
//
// Containers read and write value by value, a few bytes at a time; over a
// plain file stream every value costs a system call. This stream keeps the
// position and the size in memory and reads and writes the file in aligned
// blocks of 64 KB, so a read or write of a few bytes is a copy. A short
// write before the block being written (a chunk header patched when the
// chunk ends) goes straight to the file, and so do reads and writes of a
// block or more.
//
// To its callers it behaves like the file stream underneath: reads see what
// was just written, a write beyond the end leaves zeros in the gap, and the
// size grows with the writes. Writes to a file opened for reading answer 0
// at once, reads of a file opened only for writing answer 0.
//
// What differs is when a write error shows: a buffered write only reaches
// the file when the buffer is written out, so its failure surfaces at a
// later write that needs the buffer (it answers short, and WriteBuffer
// raises EWriteError), at a read that needs to refill it (EWriteError), at
// SetSize, or at Flush. Callers that must know that everything arrived call
// Flush at the end; destruction writes out what is left but cannot report a
// failure. A file written through a TSafeFileStream learns of a failed
// flush all the same: the write goes through it and sets its failed flag.
//
// Nobody else may move or change the file underneath while this stream
// buffers it (the size is read once, when the stream is made).

#include "framework/vcl/FileStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

class TBufferedFileStream : public TStream {
  BV_CLASS(TBufferedFileStream, TStream)
public:
  static constexpr std::int64_t BufferSize = 64 * 1024;

  // Opens a file like TFileStream (same modes and errors) and buffers it.
  TBufferedFileStream(const std::string& fileName, std::uint16_t mode);
  // Buffers a file stream from its current position; soOwned frees it with
  // this stream.
  explicit TBufferedFileStream(THandleStream* file, TStreamOwnership ownership = soOwned);
  ~TBufferedFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // A position before the start (or one that overflows) is refused with -1,
  // by the file stream underneath, so a safe writer notes the failure.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // Moving a few bytes within the buffer costs no further call.
  void ReadBuffer(void* buffer, std::int64_t count) override;
  void WriteBuffer(const void* buffer, std::int64_t count) override;
  std::int64_t GetSize() override { return FSize; }
  std::int64_t GetPosition() override { return FPosition; }
  // Writes out the buffer, then changes the file's size as the stream
  // underneath does (position and size then follow the file).
  void SetSize(std::int64_t newSize) override;

  // Writes out what the buffer holds; raises EWriteError when the file did
  // not take all of it (those bytes are lost).
  void Flush();
  // Forgets what is buffered and not yet written: for a file being given up.
  void Discard();

  // Non-virtual forms for callers that know they hold this very class and
  // move values of a few bytes: Position and Size are GetPosition and
  // GetSize; ReadBuffered and WriteBuffered do what ReadBuffer and
  // WriteBuffer do when the buffer takes the whole request (count > 0) and
  // answer true, else they answer false and do nothing.
  std::int64_t Position() const { return FPosition; }
  std::int64_t Size() const { return FSize; }
  bool ReadBuffered(void* buffer, std::int64_t count) {
    const std::int64_t offset = FPosition - FBlockStart;
    if (offset < FValidBegin || count > FValidEnd - offset || !FCanRead) return false;
    std::memcpy(buffer, FBuffer.get() + offset, static_cast<std::size_t>(count));
    FPosition += count;
    return true;
  }
  bool WriteBuffered(const void* buffer, std::int64_t count) {
    const std::int64_t offset = FPosition - FBlockStart;
    if (offset < FValidBegin || offset > FValidEnd || count > BufferSize - offset || !FCanWrite) return false;
    std::memcpy(FBuffer.get() + offset, buffer, static_cast<std::size_t>(count));
    MarkWritten(offset, count);
    return true;
  }

private:
  void Init();
  bool WriteOut();
  void Fill();
  void Forget(std::int64_t position);
  // The buffer took count bytes at offset, where the position stood.
  void MarkWritten(std::int64_t offset, std::int64_t count) {
    if (FDirtyBegin == FDirtyEnd) {
      FDirtyBegin = offset;
      FDirtyEnd = offset + count;
    } else {
      FDirtyBegin = std::min(FDirtyBegin, offset);
      FDirtyEnd = std::max(FDirtyEnd, offset + count);
    }
    FValidEnd = std::max(FValidEnd, offset + count);
    FPosition += count;
    FSize = std::max(FSize, FPosition);
  }
  bool MoveFileTo(std::int64_t position);
  std::int64_t FileRead(std::int64_t position, std::uint8_t* buffer, std::int64_t count);
  std::int64_t FileWrite(std::int64_t position, const std::uint8_t* buffer, std::int64_t count);

  THandleStream* FFile = nullptr;
  bool FOwnsFile = false;
  bool FCanRead = true;
  bool FCanWrite = true;
  std::unique_ptr<std::uint8_t[]> FBuffer;
  std::int64_t FPosition = 0;
  std::int64_t FSize = 0;
  // Where the file stream underneath stands (-1: not known), so that
  // sequential reads and writes of the buffer need no seek.
  std::int64_t FFilePosition = -1;
  // The buffer stands for one block of the file, BufferSize bytes from a
  // multiple of BufferSize: a file written in whole aligned blocks reads
  // back from the page cache about twice as fast as one written in blocks
  // at odd offsets. Of the block it holds the current content of
  // the bytes [FValidBegin, FValidEnd) (offsets in the block, never beyond
  // FSize), and of those [FDirtyBegin, FDirtyEnd) are still to be written.
  std::int64_t FBlockStart = 0;
  std::int64_t FValidBegin = 0;
  std::int64_t FValidEnd = 0;
  std::int64_t FDirtyBegin = 0;
  std::int64_t FDirtyEnd = 0;
};
