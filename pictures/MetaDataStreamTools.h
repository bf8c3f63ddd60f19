#pragma once
// Sub-chunks and raw byte strings in a container stream, for the metadata
// containers' stored forms.
//
// A block is closed also when reading or writing inside it fails, so a
// damaged block never leaves the stream's block stack out of step with the
// stream's caller. Raw strings have the stored form of a string (int32 count,
// then the bytes) but keep their bytes exactly: they hold binary segment data,
// which the stream's text conversion would change.

#include "framework/OrvStream.h"
#include "framework/OrvStreamInt.h"

#include <cstdint>
#include <string>
#include <string_view>

// Runs body(end) inside a sub-chunk being read; end is the stream position at
// which its data stop.
template <class Body>
void ReadInSubChunk(IOrvStream* stream, Body&& body) {
  const std::int32_t length = stream->BeginReadSubChunk();
  try {
    body(stream->GetPosition() + length);
  } catch (...) {
    stream->EndReadSubChunk();
    throw;
  }
  stream->EndReadSubChunk();
}

template <class Body>
void WriteInSubChunk(IOrvStream* stream, Body&& body) {
  stream->BeginWriteSubChunk();
  try {
    body();
  } catch (...) {
    stream->EndWriteSubChunk();
    throw;
  }
  stream->EndWriteSubChunk();
}

inline void WriteRawString(IOrvStream* stream, std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw EOrvError(orvWriteError);
  stream->WriteInteger(static_cast<std::int32_t>(bytes.size()));
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// A count below 1 reads as empty; a count running past end raises EOrvError.
inline std::string ReadRawString(IOrvStream* stream, std::int64_t end) {
  const std::int32_t count = stream->GetInteger();
  if (count < 1) return std::string();
  if (count > end - stream->GetPosition()) throw EOrvError(orvReadError);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  stream->ReadBuffer(bytes.data(), count);
  return bytes;
}

// The stored form of the JPEG containers: the state byte and, for state 1, a
// sub-chunk holding the raw data as a raw string.
inline void SaveRawBlock(IOrvStream* stream, std::uint8_t state, std::string_view raw) {
  stream->WriteByte(state);
  if (state == 1) WriteInSubChunk(stream, [&] { WriteRawString(stream, raw); });
}

// The stored state byte; for state 1 the raw data is read into raw (left
// alone otherwise).
inline std::uint8_t LoadRawBlock(IOrvStream* stream, std::string& raw) {
  const std::uint8_t state = stream->GetByte();
  if (state == 1) ReadInSubChunk(stream, [&](std::int64_t end) { raw = ReadRawString(stream, end); });
  return state;
}
