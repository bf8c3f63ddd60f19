#pragma once
// Folders on disk for the folder-scan tests: made under /tmp, removed with
// the fixture (links are removed, never followed).

#include <cstdint>
#include <string>

class TScanFolder {
public:
  TScanFolder();
  ~TScanFolder();
  TScanFolder(const TScanFolder&) = delete;
  TScanFolder& operator=(const TScanFolder&) = delete;

  // The folder with its trailing "/".
  const std::string& Path() const { return FPath; }
  // Full names of relative ones.
  std::string operator/(const std::string& relative) const { return FPath + relative; }

  // Makes the folder (and those above it).
  void MakeFolder(const std::string& relative) const;
  // Writes the bytes to the file, making its folders.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  // count files "<prefix><number><suffix>" with the bytes, numbered from 0
  // with four digits.
  void WriteFiles(const std::string& relative, const std::string& prefix, const std::string& suffix, int count,
                  const std::string& bytes) const;
  // A symbolic link at relative pointing to target (taken as given).
  void Link(const std::string& target, const std::string& relative) const;
  // Sets the file's modification time (seconds since 1970).
  void SetModified(const std::string& relative, std::int64_t seconds) const;

private:
  std::string FPath;
};

// The bytes of a tiny JPEG made by our writer (made once).
const std::string& TinyJpeg();
// A JPEG of the size, large enough to get a thumbnail of its own.
std::string JpegOfSize(int width, int height);
