#include "framework/metafile/EmfStringMarkup.h"

#include "platform/LittleEndian.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrExtCreateFontIndirectW = 82;
constexpr std::uint32_t kEmrExtTextOutA = 83;
constexpr std::uint32_t kEmrExtTextOutW = 84;

// From a record's start: LOGFONTW's lfFaceName after the record's type,
// size and font handle and the 28 bytes of LOGFONTW before it; EMRTEXT's
// nChars and offString after the type, size, bounds, graphics mode, scales
// and reference point.
constexpr std::uint64_t kFaceNameAt = 40;
constexpr std::uint64_t kFaceNameCharacters = 32;
constexpr std::uint64_t kTextCountAt = 44;
constexpr std::uint64_t kTextOffsetAt = 48;

// The file's bytes, read only inside them.
class TEmfBytes {
 public:
  explicit TEmfBytes(std::string_view bytes) : FBytes(bytes) {}

  bool Has(std::uint64_t at, std::uint64_t count) const { return at <= FBytes.size() && count <= FBytes.size() - at; }
  // A 16- or 32-bit value at the offset; 0 beyond the end.
  template <typename T>
  T At(std::uint64_t at) const {
    return Has(at, sizeof(T)) ? ReadLE<T>(reinterpret_cast<const std::uint8_t*>(FBytes.data()) + at) : T(0);
  }

 private:
  std::string_view FBytes;
};

// A string of count characters of size bytes from the offset, up to its
// first NUL or the end of the file, each handed to see until it answers
// true; whether one did.
template <typename Character, typename See>
bool AnyCharacter(const TEmfBytes& bytes, std::uint64_t at, std::uint64_t count, See see) {
  for (std::uint64_t i = 0; i < count && bytes.Has(at + i * sizeof(Character), sizeof(Character)); ++i) {
    const Character c = bytes.At<Character>(at + i * sizeof(Character));
    if (c == 0) return false;
    if (see(c)) return true;
  }
  return false;
}

bool TextEndsCdata(const TEmfBytes& bytes, std::uint64_t record, bool wide) {
  const std::uint64_t count = bytes.At<std::uint32_t>(record + kTextCountAt);
  const std::uint64_t at = record + bytes.At<std::uint32_t>(record + kTextOffsetAt);
  // The two characters before this one.
  std::uint32_t before = 0, last = 0;
  const auto endsSection = [&](std::uint32_t c) {
    const bool ends = before == ']' && last == ']' && c == '>';
    before = last;
    last = c;
    return ends;
  };
  return wide ? AnyCharacter<std::uint16_t>(bytes, at, count, endsSection)
              : AnyCharacter<std::uint8_t>(bytes, at, count, endsSection);
}

bool FaceNameLeavesAttribute(const TEmfBytes& bytes, std::uint64_t record) {
  return AnyCharacter<std::uint16_t>(bytes, record + kFaceNameAt, kFaceNameCharacters,
                                     [](std::uint16_t c) { return c == '"' || c == '<' || c == '&'; });
}

}  // namespace

bool EmfStringsBringMarkup(std::string_view emf) {
  const TEmfBytes bytes(emf);
  std::uint64_t record = 0;
  while (bytes.Has(record, 8)) {
    const std::uint32_t type = bytes.At<std::uint32_t>(record);
    const std::uint32_t size = bytes.At<std::uint32_t>(record + 4);
    if (type == kEmrEof || size < 8 || !bytes.Has(record, size)) break;
    if ((type == kEmrExtTextOutW || type == kEmrExtTextOutA) && TextEndsCdata(bytes, record, type == kEmrExtTextOutW))
      return true;
    if (type == kEmrExtCreateFontIndirectW && FaceNameLeavesAttribute(bytes, record)) return true;
    record += size;
  }
  return false;
}
