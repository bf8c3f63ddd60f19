#pragma once
// Arts & Letters files reduced to what the thumbnail reader looks at: the
// signature, the version and first-record bytes, and the thumbnail record
// (type 81, length, a device-independent bitmap). Built byte by byte for the
// reader's tests and the fuzz seeds.

#include <cstdint>
#include <string>

namespace GedTestFiles {

inline void PutLe(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A file whose thumbnail is dib. firstRecordSize is the byte at 54 that
// places the thumbnail record at 54 + it + 55; with 18 the record's type is
// at byte 127, where the format check looks for it.
inline std::string File(const std::string& dib, std::uint8_t firstRecordSize = 18, std::uint16_t version = 133,
                        std::uint16_t firstRecordType = 95, std::uint16_t thumbnailType = 81) {
  const std::size_t record = 54 + std::size_t(firstRecordSize) + 55;
  std::string file(record + 6, '\0');
  file.replace(0, 4, "A&L-");
  file[31] = static_cast<char>(version > 255 ? 255 : version);
  file[32] = static_cast<char>(firstRecordType);
  PutLe(file, 50, version, 2);
  PutLe(file, 52, firstRecordType, 2);
  file[54] = static_cast<char>(firstRecordSize);
  PutLe(file, record, thumbnailType, 2);
  PutLe(file, record + 2, static_cast<std::uint32_t>(dib.size()), 4);
  return file + dib;
}

}  // namespace GedTestFiles
