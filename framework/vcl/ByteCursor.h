#pragma once
// A read position over the bytes of a file in memory, for the readers of
// outside data. Every read checks its range first: a read, skip or seek
// that would pass the end raises (by default EInvalidGraphic "Stream
// Lesefehler in <format> Datei."), so a reader never checks a length itself
// and never touches a byte outside the data.
//
//   TByteCursor file(bytes, "PNG");
//   if (file.ReadBE<std::uint32_t>() != kSignature) ...
//   TByteCursor chunk = file.Take(file.ReadBE<std::uint32_t>());
//   const std::span<const std::uint8_t> data = chunk.ReadBytes(chunk.Remaining());
//
// The cursor does not own the bytes; they must outlive it and every cursor
// made from it.

#include "platform/LittleEndian.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The readers' message for data that ends too early; %s is the format's
// short name ("PNG", "TIF/TIFF").
inline constexpr const char* SStreamReadError = "Stream Lesefehler in %s Datei.";

// Raises EInvalidGraphic with SStreamReadError for that format; the cursor's
// default reaction to reading past the end, and the one readers use when
// they find the data cut short by other means.
[[noreturn]] void RaiseStreamReadError(std::string_view formatName);

// What a cursor does when a read would pass the end. It must raise; the
// cursor raises the stream read error itself should it return.
using TReadPastEnd = void (*)(std::string_view formatName);

class TByteCursor {
public:
  TByteCursor(std::span<const std::uint8_t> data, std::string formatName,
              TReadPastEnd onReadPastEnd = RaiseStreamReadError);
  TByteCursor(std::string_view data, std::string formatName, TReadPastEnd onReadPastEnd = RaiseStreamReadError);
  TByteCursor(const void* data, std::uint64_t size, std::string formatName,
              TReadPastEnd onReadPastEnd = RaiseStreamReadError);

  std::uint64_t Size() const { return FSize; }
  std::uint64_t Position() const { return FPosition; }
  std::uint64_t Remaining() const { return FSize - FPosition; }
  bool AtEnd() const { return FPosition == FSize; }
  // Whether count more bytes can be read.
  bool Has(std::uint64_t count) const { return count <= Remaining(); }
  const std::string& FormatName() const { return FFormatName; }

  // Seeking to the end is allowed, beyond it raises.
  void Seek(std::uint64_t position);
  void Skip(std::uint64_t count);

  // Integers and IEEE floats of 1, 2, 4 or 8 bytes, signed or not. A
  // big-endian double is stored with its two 32-bit halves exchanged as well,
  // so ReadBE<double> reads it whole.
  template <class T>
  T ReadLE() {
    return ::ReadLE<T>(Claim(sizeof(T)));
  }
  template <class T>
  T ReadBE();
  template <class T>
  T Read(bool bigEndian) {
    return bigEndian ? ReadBE<T>() : ReadLE<T>();
  }
  std::uint8_t ReadByte() { return *Claim(1); }

  // The next count bytes, which the cursor moves past.
  std::span<const std::uint8_t> ReadBytes(std::uint64_t count);
  // Copies the next target.size() bytes into target.
  void ReadInto(std::span<std::uint8_t> target);
  // The bytes from the position to the end; the position stays.
  std::span<const std::uint8_t> Rest() const { return {FData + FPosition, static_cast<std::size_t>(Remaining())}; }

  // A big-endian UTF-16 text of count code units, as UTF-8.
  std::string ReadUtf16BE(std::uint64_t count);
  // The same, preceded by its count as a big-endian 32-bit value.
  std::string ReadUtf16BEWithLength();

  // A cursor over the same bytes at another position; this one stays.
  TByteCursor At(std::uint64_t position) const;
  // A cursor over the next count bytes alone (its positions count from
  // their start, and it cannot read beyond them); this one moves past them.
  TByteCursor Take(std::uint64_t count);

private:
  // The next count bytes after a range check; moves past them.
  const std::uint8_t* Claim(std::uint64_t count);
  [[noreturn]] void ReadPastEnd() const;

  const std::uint8_t* FData;
  std::uint64_t FSize;
  std::uint64_t FPosition = 0;
  std::string FFormatName;
  TReadPastEnd FOnReadPastEnd;
};

template <class T>
T TByteCursor::ReadBE() {
  static_assert(LittleEndianDetail::kSupported<T>);
  const std::uint8_t* p = Claim(sizeof(T));
  std::uint8_t reversed[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) reversed[i] = p[sizeof(T) - 1 - i];
  return ::ReadLE<T>(reversed);
}

// Exchanges the bytes of each value in place (samples stored in the other
// byte order).
void SwapBytes(std::span<std::uint16_t> values);
void SwapBytes(std::span<std::uint32_t> values);
