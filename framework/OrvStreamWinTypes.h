#pragma once
// The container stream with the value kinds of the windowing system (colour,
// rectangles, font), and its file form.

#include "framework/OrvStream.h"
#include "framework/RectTools.h"
#include "framework/vcl/Font.h"
#include "framework/vcl/Types.h"

#include <optional>
#include <string>

class TBufferedFileStream;
class TSafeFileStream;

class TOrvStreamWinTypes : public TOrvStream {
  BV_CLASS(TOrvStreamWinTypes, TOrvStream)
public:
  using TOrvStream::TOrvStream;

  void ReadColor(TColor& value) { value = GetColor(); }
  TColor GetColor() { return static_cast<TColor>(GetInteger()); }
  void WriteColor(TColor value) { WriteInteger(static_cast<std::int32_t>(value)); }
  void ReadRect(TRect& value);
  void WriteRect(const TRect& value);
  void ReadDoubleRect(TDoubleRect& value);
  void ReadRelativeRect(TDoubleRect& value) { ReadDoubleRect(value); }
  void WriteDoubleRect(const TDoubleRect& value);
  // A stored -1 leaves no font; whatever the variable held is replaced.
  void ReadFont(std::optional<TFont>& font);
  void WriteFont(const TFont* font);
};

// A container file opened by name. Mode 1 writes a new file safely: the data
// go to a temporary file that replaces the old one only when the container
// was closed without a failed write, without Abandon() and not while an
// exception unwinds; otherwise the old file stays as it was. The file is
// read and written through a 64 KB buffer in every mode (containers move a
// few bytes per value); Close writes it out and reports a failure. Only a
// regular file opens for reading: a FIFO, a device or a socket raises
// EFOpenError at once.
class TOrvFileWinTypes : public TOrvStreamWinTypes {
  BV_CLASS(TOrvFileWinTypes, TOrvStreamWinTypes)
public:
  TOrvFileWinTypes() = default;
  // Mode 1 creates (replaces) the file; 2 and 5 read; 3 reads and writes in
  // place; any other mode reads. Opening errors come from the file streams.
  TOrvFileWinTypes(const std::string& fileName, std::uint8_t mode);
  ~TOrvFileWinTypes() override;

  // Gives up a file being created: closing leaves the old file untouched.
  void Abandon();
  // Finishes the container, writes out the buffer and, in mode 1, puts the
  // file in place; raises when any of it fails.
  void Close() override;

private:
  TBufferedFileStream* FBuffered = nullptr;
  TSafeFileStream* FSafeFile = nullptr;
  int FUncaughtAtStart = 0;
};
