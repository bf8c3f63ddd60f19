#include "views/wizards/EncryptFiles.h"

#include "framework/FilenameTools.h"
#include "framework/vcl/FileStream.h"
#include "slideshow/FileDecrypter.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace {
// Bytes moved per read while a file is copied into the container.
constexpr std::int64_t kPackCopyBlock = 256 * 1024;
}  // namespace

TFileEncrypter::TFileEncrypter(const std::string& fileName)
    : FFileName(fileName), FFile(NewObject<TOrvFileWinTypes>(fileName, omCreate)) {
  FFile->SetFileType(PackFileType);
  FFile->SetFileVersion(PackFileVersion);
  FFile->SkipHeader();
}

TFileEncrypter::~TFileEncrypter() {
  try {
    Close();
  } catch (...) {
    // the safe writer has left any old file as it was
  }
}

void TFileEncrypter::Close() {
  if (!FFile) return;
  TOwnedObject<TOrvFileWinTypes> file = std::move(FFile);
  file->Close();
}

bool TFileEncrypter::AddFile(const std::string& fileName, std::uint8_t flag, std::int64_t& offset) {
  if (!FFile) return false;
  const std::int64_t start = FFile->GetPosition();
  try {
    TFileStream source(fileName, fmOpenRead | fmShareDenyWrite | fmRegularFileOnly);
    std::int64_t remaining = source.GetSize();
    std::string extension = ExtractFileExt(fileName);
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    const std::string scrambled = ScramblePackText(extension);
    // The reader steps from chunk to chunk by the 32-bit length: a chunk that
    // cannot state its length is refused before anything is written.
    const std::int64_t length = TOrvStream::ChunkHeaderSize + 4 + static_cast<std::int64_t>(scrambled.size()) + 1;
    if (remaining < 0 || remaining > std::numeric_limits<std::int32_t>::max() - length) return false;
    FFile->WriteChunkPlaceholder();
    FFile->WriteString(scrambled);
    FFile->WriteByte(flag);
    std::vector<char> buffer(static_cast<std::size_t>(std::min(remaining, kPackCopyBlock)));
    while (remaining > 0) {
      const std::int64_t count = std::min<std::int64_t>(remaining, static_cast<std::int64_t>(buffer.size()));
      source.ReadBuffer(buffer.data(), count);
      FFile->WriteBuffer(buffer.data(), count);
      remaining -= count;
    }
    const std::int64_t end = FFile->GetPosition();
    FFile->Seek(start);
    FFile->WriteChunkHeader(PackFileChunkId, end - start);
    FFile->Seek(end);
    FFile->IncChunkCount();
    offset = start;
    return true;
  } catch (const std::exception&) {
    // A half-written chunk (id 0, length 0) would hide every later file from
    // the reader: the container goes back to where the chunk began.
    try {
      FFile->Seek(start);
      FFile->SetSize(start);
      FFile->Seek(start);
    } catch (const std::exception&) {
    }
    return false;
  }
}
