#include "framework/OrvStreamWinTypes.h"

#include "framework/FontTools.h"
#include "framework/vcl/BufferedFileStream.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/SafeFileStream.h"

#include <exception>
#include <vector>

void TOrvStreamWinTypes::ReadRect(TRect& value) {
  value.Left = GetInteger();
  value.Top = GetInteger();
  value.Right = GetInteger();
  value.Bottom = GetInteger();
}

void TOrvStreamWinTypes::WriteRect(const TRect& value) {
  WriteInteger(value.Left);
  WriteInteger(value.Top);
  WriteInteger(value.Right);
  WriteInteger(value.Bottom);
}

void TOrvStreamWinTypes::ReadDoubleRect(TDoubleRect& value) {
  value.Left = GetDouble();
  value.Top = GetDouble();
  value.Right = GetDouble();
  value.Bottom = GetDouble();
}

void TOrvStreamWinTypes::WriteDoubleRect(const TDoubleRect& value) {
  WriteDouble(value.Left);
  WriteDouble(value.Top);
  WriteDouble(value.Right);
  WriteDouble(value.Bottom);
}

void TOrvStreamWinTypes::ReadFont(std::optional<TFont>& font) {
  font.reset();
  std::int32_t count = GetInteger();
  if (count == -1) return;
  if (count < 0) throw EOrvError(orvWrongFormat);
  CheckRemaining(count);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(count));
  TOrvStream::ReadBuffer(block.data(), count);
  try {
    font = BlockToFont(block);
  } catch (const EFontBlockError&) {
    throw EOrvError(orvWrongFormat);
  }
}

void TOrvStreamWinTypes::WriteFont(const TFont* font) {
  std::vector<std::uint8_t> block;
  std::int32_t count = FontToBlock(font, block);
  WriteInteger(count);
  if (count > 0) TOrvStream::WriteBuffer(block.data(), count);
}

TOrvFileWinTypes::TOrvFileWinTypes(const std::string& fileName, std::uint8_t mode)
    : FUncaughtAtStart(std::uncaught_exceptions()) {
  THandleStream* file = nullptr;
  switch (mode) {
    case omCreate:
      file = FSafeFile = NewObject<TSafeFileStream>(fileName);
      break;
    // A document is a regular file: a FIFO or a device of its name is
    // refused before anything waits on it or reads it.
    case omReadWrite:
      file = NewObject<TFileStream>(fileName, fmOpenReadWrite | fmShareDenyNone | fmRegularFileOnly);
      break;
    default:
      file = NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyNone | fmRegularFileOnly);
      break;
  }
  FBuffered = NewObject<TBufferedFileStream>(file, soOwned);
  TakeOwnership(FBuffered);
  Init(FBuffered, mode);
}

TOrvFileWinTypes::~TOrvFileWinTypes() {
  if (!Closed()) {
    try {
      Close();
    } catch (...) {
      // a file being created then stays as it was
    }
  }
}

void TOrvFileWinTypes::Abandon() {
  if (FSafeFile) FSafeFile->Abandon();
}

void TOrvFileWinTypes::Close() {
  if (Closed()) return;
  // Closing while an exception unwinds means the save did not finish.
  if (std::uncaught_exceptions() > FUncaughtAtStart) Abandon();
  // The file is ours only while the container still reads and writes it.
  TBufferedFileStream* buffered = GetStream() == FBuffered ? FBuffered : nullptr;
  TSafeFileStream* safeFile = buffered ? FSafeFile : nullptr;
  FSafeFile = nullptr;
  FBuffered = nullptr;
  try {
    TOrvStreamWinTypes::Close();
    if (safeFile && safeFile->Abandoned()) {
      buffered->Discard();
    } else if (buffered) {
      // A write that fails here sets the safe file's failed flag as well.
      buffered->Flush();
    }
  } catch (...) {
    if (safeFile) safeFile->Abandon();
    throw;
  }
  if (safeFile && !safeFile->Abandoned()) safeFile->Commit();
}
