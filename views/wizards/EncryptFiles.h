#pragma once
// The writer of the packed data container that the CD/DVD output stores a
// show's pictures in; slideshow/FileDecrypter reads it (the layout is
// described there). The name is historical: the files are stored as they
// are, and only their extensions are scrambled.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <string>

class TFileEncrypter : public TObject {
  BV_CLASS(TFileEncrypter, TObject)
public:
  // Starts a new container at fileName (through the safe writer: the file
  // appears, or replaces an old one, only when Close succeeds). Raises the
  // file stream's errors when it cannot be created.
  explicit TFileEncrypter(const std::string& fileName);
  // Closes quietly when Close was not called.
  ~TFileEncrypter() override;

  // Appends the file as one chunk and gives the offset of the chunk's start.
  // False, with the container as it was before the call, when the file
  // cannot be read or the chunk would not fit the 32-bit chunk length.
  bool AddFile(const std::string& fileName, std::uint8_t flag, std::int64_t& offset);

  // Writes the header with the final chunk count and puts the file in place;
  // raises when that fails. Later calls do nothing.
  void Close();

  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  TOwnedObject<TOrvFileWinTypes> FFile;
};
