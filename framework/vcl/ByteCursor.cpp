/*
 * Reads values out of a block of memory by moving one position through it. Reads, skips and
 * sub-cursors go through Claim, which checks the range, advances and hands back the address it
 * stood at; Seek makes its own check because it may also move backwards. A failed check ends in
 * ReadPastEnd, which calls the handler the cursor was made with. The position never exceeds the
 * size, so the subtraction in Remaining cannot wrap.
 */
#include "framework/vcl/ByteCursor.h"

#include "framework/vcl/Graphic.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cstring>

// Puts the name between the two halves of the pattern; at + 2 steps over the placeholder, so the
// pattern must contain one.
void RaiseStreamReadError(std::string_view formatName) {
  const std::string_view pattern = SStreamReadError;
  const std::size_t at = pattern.find("%s");
  std::string message(pattern.substr(0, at));
  message += formatName;
  message += pattern.substr(at + 2);
  throw EInvalidGraphic(message);
}

TByteCursor::TByteCursor(std::span<const std::uint8_t> data, std::string formatName, TReadPastEnd onReadPastEnd)
    : TByteCursor(data.data(), data.size(), std::move(formatName), onReadPastEnd) {}

TByteCursor::TByteCursor(std::string_view data, std::string formatName, TReadPastEnd onReadPastEnd)
    : TByteCursor(data.data(), data.size(), std::move(formatName), onReadPastEnd) {}

// A null pointer counts as an empty block whatever size comes with it, so reading a first byte
// raises instead of dereferencing it.
TByteCursor::TByteCursor(const void* data, std::uint64_t size, std::string formatName, TReadPastEnd onReadPastEnd)
    : FData(static_cast<const std::uint8_t*>(data)),
      FSize(data == nullptr ? 0 : size),
      FFormatName(std::move(formatName)),
      FOnReadPastEnd(onReadPastEnd != nullptr ? onReadPastEnd : RaiseStreamReadError) {}

void TByteCursor::ReadPastEnd() const {
  FOnReadPastEnd(FFormatName);
  RaiseStreamReadError(FFormatName);  // a handler that returned must not let the read go on
}

const std::uint8_t* TByteCursor::Claim(std::uint64_t count) {
  // Has compares count with what remains instead of adding it to the position, so a huge count
  // cannot wrap around and pass.
  if (!Has(count)) ReadPastEnd();
  const std::uint8_t* p = FData + FPosition;
  FPosition += count;
  return p;
}

void TByteCursor::Seek(std::uint64_t position) {
  if (position > FSize) ReadPastEnd();
  FPosition = position;
}

void TByteCursor::Skip(std::uint64_t count) { Claim(count); }

std::span<const std::uint8_t> TByteCursor::ReadBytes(std::uint64_t count) {
  const std::uint8_t* p = Claim(count);
  return {p, static_cast<std::size_t>(count)};
}

void TByteCursor::ReadInto(std::span<std::uint8_t> target) {
  const std::uint8_t* p = Claim(target.size());
  // memcpy may not be given null pointers even for zero bytes, and an empty target can have one.
  if (!target.empty()) std::memcpy(target.data(), p, target.size());
}

// Halving the remainder avoids an overflow of count * 2: with 7 bytes left, at most 3 units pass.
std::string TByteCursor::ReadUtf16BE(std::uint64_t count) {
  // Checked before anything is allocated: the count may come from the file.
  if (count > Remaining() / 2) ReadPastEnd();
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  for (char16_t& unit : text) unit = ReadBE<std::uint16_t>();
  return Utf16ToUtf8(text);
}

std::string TByteCursor::ReadUtf16BEWithLength() { return ReadUtf16BE(ReadBE<std::uint32_t>()); }

TByteCursor TByteCursor::At(std::uint64_t position) const {
  TByteCursor cursor(*this);
  cursor.Seek(position);
  return cursor;
}

// The part inherits the format name and handler, so running past its end raises just as here.
TByteCursor TByteCursor::Take(std::uint64_t count) {
  const std::uint8_t* p = Claim(count);
  return TByteCursor(p, count, FFormatName, FOnReadPastEnd);
}

void SwapBytes(std::span<std::uint16_t> values) {
  // The shift works on a promoted int and the cast drops the excess: 0x1234 becomes 0x123412, then
  // 0x3412.
  for (std::uint16_t& v : values) v = static_cast<std::uint16_t>(v << 8 | v >> 8);
}

void SwapBytes(std::span<std::uint32_t> values) {
  for (std::uint32_t& v : values)
    v = (v << 24) | ((v << 8) & 0x00FF0000u) | ((v >> 8) & 0x0000FF00u) | (v >> 24);
}
