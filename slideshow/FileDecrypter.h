#pragma once
// The reader of the packed data container that the CD/DVD output writes
// beside a slideshow, and the references into it that picture objects store
// instead of a file name.
//
// The container is a container file of type 1283, version 257 or later,
// holding one top-level chunk per stored file:
//   "CHNK", id 513, length (from the chunk start, header included),
//   the file's extension without the dot, scrambled, as a container string,
//   one byte the reader passes over,
//   the file's bytes up to the chunk's end.
// A reference is "?" + scrambled pack path (relative to the slideshow's
// folder) + "?" + scrambled decimal offset of the file's chunk.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TStream;

inline constexpr std::int32_t PackFileType = 1283;
inline constexpr std::int32_t PackFileVersion = 257;
inline constexpr std::int32_t PackFileChunkId = 513;

// The scramble of the names stored in the container and in references: a
// fixed byte mapping that is its own inverse, so the same call scrambles
// (writer) and unscrambles (reader).
std::string ScramblePackText(std::string_view text);

// Splits a reference into the pack's name and the chunk's offset. False for
// an empty text, one not beginning with "?" and one without a second "?".
// An offset part that is no decimal 64-bit number raises EConvertError.
bool ParsePackReference(const std::string& reference, std::string& packName, std::int64_t& offset);

// The reference the writer stores for a chunk at offset of the pack file.
std::string MakePackReference(const std::string& packName, std::int64_t offset);

class TFileDecrypter : public TObject {
  BV_CLASS(TFileDecrypter, TObject)
public:
  // Opens the pack read-only, others may read and write it. Another file
  // type or a version below 257 raises Exception with an empty message;
  // a file that is no container raises the container's error.
  explicit TFileDecrypter(const std::string& packFileName);
  ~TFileDecrypter() override;

  // A read window on the stored file whose chunk starts at offset, and the
  // file's extension (without the dot); nil for a chunk of another id. An
  // offset outside the file's chunks, a damaged header or a chunk that does
  // not fit the file raises EOrvError. The window reads through this
  // object's file: it must not outlive the decrypter.
  TOwnedObject<TStream> OpenFile(std::string& extension, std::int64_t offset);

private:
  TOwnedObject<TOrvFileWinTypes> FFile;
};
