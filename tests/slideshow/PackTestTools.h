#pragma once
// Writes packed data containers as the CD/DVD output lays them out, for the
// tests of the pack reader and of picture loading from a pack.
#include "framework/OrvStreamWinTypes.h"
#include "slideshow/FileDecrypter.h"

#include <cstdint>
#include <string>
#include <vector>

struct TPackEntry {
  std::string Extension;
  std::string Bytes;
  std::int32_t ChunkId = PackFileChunkId;
};

// Writes the entries as chunks of a new container; answers each chunk's offset.
inline std::vector<std::int64_t> WritePackFile(const std::string& fileName, const std::vector<TPackEntry>& entries,
                                               std::int32_t fileType = PackFileType,
                                               std::int32_t fileVersion = PackFileVersion) {
  std::vector<std::int64_t> offsets;
  TOrvFileWinTypes file(fileName, omCreate);
  file.SetFileType(fileType);
  file.SetFileVersion(fileVersion);
  file.SkipHeader();
  for (const TPackEntry& entry : entries) {
    offsets.push_back(file.GetPosition());
    file.BeginWriteChunk(entry.ChunkId);
    file.WriteString(ScramblePackText(entry.Extension));
    file.WriteByte(7);
    file.WriteBuffer(entry.Bytes.data(), static_cast<std::int64_t>(entry.Bytes.size()));
    file.EndWriteChunk();
  }
  file.Close();
  return offsets;
}
