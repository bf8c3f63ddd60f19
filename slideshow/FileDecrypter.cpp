#include "slideshow/FileDecrypter.h"

#include "framework/OrvStream.h"
#include "framework/PartialStream.h"
#include "framework/vcl/Persistent.h"
#include "framework/vcl/Types.h"

#include <charconv>

namespace {
// The container header in front of the first chunk.
constexpr std::int64_t kHeaderSize = 32;
constexpr std::int64_t kChunkHeaderSize = 12;
}  // namespace

namespace {
// The printable ASCII characters without "?", which separates the parts of
// a reference: 94 of them, paired first with last, second with second-last
// and so on.
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

unsigned char ScrambleByte(unsigned char c) {
  if (c < kFirstPrintable || c > kLastPrintable || c == '?') return c;
  // Index in the list without "?".
  int index = c - kFirstPrintable;
  if (c > '?') --index;
  int paired = 93 - index;
  int result = paired + kFirstPrintable;
  if (result >= '?') ++result;
  return static_cast<unsigned char>(result);
}
}  // namespace

std::string ScramblePackText(std::string_view text) {
  // Printable ASCII (without "?") is exchanged pairwise within itself; every
  // other byte stays. So the result is as valid UTF-8 as the text, stores in
  // a container string unchanged, and never makes or removes a "?". It
  // keeps names from being read at a glance; it is no protection.
  std::string result(text);
  for (char& c : result) c = static_cast<char>(ScrambleByte(static_cast<unsigned char>(c)));
  return result;
}

bool ParsePackReference(const std::string& reference, std::string& packName, std::int64_t& offset) {
  if (reference.empty() || reference[0] != '?') return false;
  const std::size_t separator = reference.find('?', 1);
  if (separator == std::string::npos) return false;
  packName = ScramblePackText(std::string_view(reference).substr(1, separator - 1));
  const std::string number = ScramblePackText(std::string_view(reference).substr(separator + 1));
  std::int64_t value = 0;
  const char* first = number.data();
  const char* last = number.data() + number.size();
  // A leading "+" as the run-time's integer conversion allows it.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (number.empty() || error != std::errc() || end != last)
    throw EConvertError("'" + number + "' ist kein gültiger Integerwert");
  offset = value;
  return true;
}

std::string MakePackReference(const std::string& packName, std::int64_t offset) {
  std::string reference = "?";
  reference += ScramblePackText(packName);
  reference += '?';
  reference += ScramblePackText(std::to_string(offset));
  return reference;
}

TFileDecrypter::TFileDecrypter(const std::string& packFileName)
    : FFile(NewObject<TOrvFileWinTypes>(packFileName, omRead)) {
  if (FFile->GetFileType() != PackFileType || FFile->GetFileVersion() < PackFileVersion) throw Exception("");
}

TFileDecrypter::~TFileDecrypter() = default;

TOwnedObject<TStream> TFileDecrypter::OpenFile(std::string& extension, std::int64_t offset) {
  // An offset from a reference is outside data: only chunk starts inside the
  // file are followed.
  if (offset < kHeaderSize || offset > FFile->GetSize() - kChunkHeaderSize) throw EOrvError(orvReadError);
  FFile->Seek(offset);
  TChunkHeader header;
  FFile->BeginReadChunk(header);
  struct TChunkGuard {
    TOrvFileWinTypes* File;
    ~TChunkGuard() {
      try {
        File->EndReadChunk();
      } catch (...) {
      }
    }
  } guard{FFile.get()};
  if (header.Id != PackFileChunkId) return nullptr;
  const std::int64_t end = offset + header.Length;
  extension = ScramblePackText(FFile->GetString());
  // The extension and the byte after it must lie inside the chunk.
  if (FFile->GetPosition() + 1 > end) throw EOrvError(orvWrongFormat);
  FFile->GetByte();
  const std::int64_t start = FFile->GetPosition();
  return TOwnedObject<TStream>(NewObject<TPartialStream>(FFile->GetStream(), start, end - start, true));
}
