#pragma once
// Streams over a block of memory.
//
// TCustomMemoryStream reads a block it is given (SetPointer) without owning
// it; TMemoryStream owns a block that grows as it is written. Positions may
// lie anywhere, also before the start or beyond the end: reading there
// answers 0 bytes, writing beyond the end fills the gap with zeros.

#include "framework/vcl/Stream.h"

#include <string>

class TCustomMemoryStream : public TStream {
  BV_CLASS(TCustomMemoryStream, TStream)
public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override { return FSize; }

  // Writes the whole block, whatever the position.
  void SaveToStream(TStream* stream);
  // Replaces the file only when every byte was written (see TSafeFileStream).
  void SaveToFile(const std::string& fileName);

  void* Memory() const { return FMemory; }

protected:
  // Shows a block the stream does not own; the position stays where it is.
  void SetPointer(void* memory, std::int64_t size);

  void* FMemory = nullptr;
  std::int64_t FSize = 0;
  std::int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  BV_CLASS(TMemoryStream, TCustomMemoryStream)
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // New bytes are zero; a position beyond the new end moves to the end.
  // Raises EStreamError for a negative size or when memory runs out.
  void SetSize(std::int64_t newSize) override;

  // Empties the stream and gives its memory back.
  void Clear();
  // Replaces the content with the source's whole content (read from its start).
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const std::string& fileName);

protected:
  // As the base's, but first gives back an owned block; the stream owns
  // memory again once it has to grow.
  void SetPointer(void* memory, std::int64_t size);

private:
  void SetCapacity(std::int64_t newCapacity);
  void GrowFor(std::int64_t neededSize);

  std::int64_t FCapacity = 0;  // 0 while the block is not owned
};
