#pragma once
// The abstract byte stream of the class library and its exceptions.
//
// Sizes, positions and counts are 64-bit throughout. Read and Write answer
// how many bytes they moved; ReadBuffer and WriteBuffer move exactly the
// count asked for or raise.

#include "framework/vcl/FileErrors.h"
#include "framework/vcl/Object.h"

#include <cstdint>

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Whether a wrapper frees the stream it wraps.
enum TStreamOwnership : int { soReference = 0, soOwned = 1 };

// EStreamError, the base of the stream errors, is in FileErrors.h.
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

extern const char* const SReadError;   // "Stream-Lesefehler"
extern const char* const SWriteError;  // "Stream-Schreibfehler"

class TStream : public TObject {
  BV_CLASS(TStream, TObject)
public:
  // Copies through one buffer of at most this many bytes at a time.
  static constexpr std::int64_t MaxCopyBufferSize = 61440;

  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Answers the new position, or -1 when the stream cannot move there.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  // The default finds the end by seeking and returns to where it was.
  virtual std::int64_t GetSize();
  // Does nothing here; streams that can change their size override it.
  virtual void SetSize(std::int64_t newSize);
  virtual std::int64_t GetPosition();
  virtual void SetPosition(std::int64_t position);

  // Raise EReadError / EWriteError unless exactly count bytes moved.
  virtual void ReadBuffer(void* buffer, std::int64_t count);
  virtual void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies count bytes from the source's current position; a count of 0
  // copies the source's whole content from its start. A negative count
  // copies nothing. Answers the number of bytes copied.
  std::int64_t CopyFrom(TStream* source, std::int64_t count);
};
