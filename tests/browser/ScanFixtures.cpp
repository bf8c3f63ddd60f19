/*
 * Builds throwaway folder trees for tests and the small JPEGs to fill them. Paths are appended to
 * FPath as plain text, and a failing step throws, so no test goes on with half a tree.
 */
#include "ScanFixtures.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/JpegCodec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TScanFolder::TScanFolder() {
  // mkdtemp replaces the X's in place, hence a writable array.
  char pattern[] = "/tmp/bvscanXXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("no temporary folder");
  FPath = std::string(made) + "/";
}

TScanFolder::~TScanFolder() {
  std::error_code error;
  // The error_code overload keeps the destructor from throwing; links are removed, not their
  // targets.
  std::filesystem::remove_all(FPath, error);
}

void TScanFolder::MakeFolder(const std::string& relative) const {
  std::filesystem::create_directories(FPath + relative);
}

void TScanFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
  const std::string name = FPath + relative;
  // Always found, since FPath ends in a slash: "sub/a.jpg" creates "sub" first.
  const std::size_t slash = name.rfind('/');
  std::filesystem::create_directories(name.substr(0, slash));
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

void TScanFolder::WriteFiles(const std::string& relative, const std::string& prefix, const std::string& suffix,
                             int count, const std::string& bytes) const {
  for (int i = 0; i < count; ++i) {
    char number[16];
    // Padding keeps names in number order: 7 gives "0007", so "sub/", "p" and ".jpg" make
    // "sub/p0007.jpg".
    std::snprintf(number, sizeof number, "%04d", i);
    WriteFile(relative + prefix + number + suffix, bytes);
  }
}

void TScanFolder::Link(const std::string& target, const std::string& relative) const {
  if (::symlink(target.c_str(), (FPath + relative).c_str()) != 0) throw std::runtime_error("cannot link " + relative);
}

void TScanFolder::SetModified(const std::string& relative, std::int64_t seconds) const {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  // Entry 0 is the access time, entry 1 the modification time.
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, (FPath + relative).c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set the time of " + relative);
}

std::string JpegOfSize(int width, int height) {
  TOwnedObject<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  return EncodeJpeg(*bitmap, TJpegEncodeSettings());
}

const std::string& TinyJpeg() {
  // Encoded once, on the first call; the reference stays valid afterwards.
  static const std::string bytes = JpegOfSize(8, 8);
  return bytes;
}
