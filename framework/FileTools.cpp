/*
 * Compares files, picks target names for copies, and deletes or renames entries on disk.
 * MakeTargetFileName ties the parts together: it composes a path and then goes through
 * EntryExists, SameFileContents and NextNumberedFileName until a name is usable. It creates
 * nothing, so its answer describes the moment of the check. Errors of the file system come back as
 * False, an empty text or an errno value.
 */
#include "framework/FileTools.h"

#include "framework/FilenameTools.h"
#include "framework/FolderScan.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t CompareBlockSize = 65535;
// NextNumberedFileName can cycle once the counter outgrows four digits and
// the name is at its maximum; give up rather than loop for ever.
constexpr int MaxNumberingAttempts = 100000;

// Looks at the owner's write bit alone, whichever user runs the program.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Closes the descriptor on every way out of SameBytes. It cannot be copied, since two copies would
// close the same descriptor twice. A failed open shows as a negative Get().
class TFileDescriptor {
public:
  explicit TFileDescriptor(const std::string& path) : FFd(OpenRegularFile(path, O_RDONLY)) {}
  ~TFileDescriptor() {
    if (FFd >= 0) close(FFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return FFd; }

private:
  int FFd;
};

// Reads until count bytes or the end; -1 on an error.
ssize_t ReadFull(int fd, char* buffer, std::size_t count) {
  // One read may deliver less than was asked for. Filling the block makes a short count mean the
  // end of the file, so the blocks of two files stay aligned in SameBytes.
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(fd, buffer + done, count - done);
    if (got < 0) {
      // A signal arrived before any data did; the same read is simply repeated.
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool SameBytes(const std::string& fileA, const std::string& fileB) {
  const TFileDescriptor a(fileA), b(fileB);
  if (a.Get() < 0 || b.Get() < 0) return false;
  struct stat stA {}, stB {};
  if (fstat(a.Get(), &stA) != 0 || fstat(b.Get(), &stB) != 0) return false;
  if (stA.st_size != stB.st_size) return false;
  std::vector<char> blockA(CompareBlockSize), blockB(CompareBlockSize);
  for (;;) {
    const ssize_t gotA = ReadFull(a.Get(), blockA.data(), CompareBlockSize);
    const ssize_t gotB = ReadFull(b.Get(), blockB.data(), CompareBlockSize);
    // Also catches a file that grew or shrank while it was read.
    if (gotA < 0 || gotA != gotB) return false;
    // Both files ended together and every earlier block was equal. Two empty files get here in the
    // first round and count as equal.
    if (gotA == 0) return true;
    if (std::memcmp(blockA.data(), blockB.data(), static_cast<std::size_t>(gotA)) != 0) return false;
  }
}

// Compares whole components: "a/../b" has one, "a..b/c" has none. With "<=" the empty piece behind
// a trailing "/" is looked at as well before the loop ends.
bool HasDotDotComponent(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The source's folder relative to baseFolder, with trailing "/"; empty when
// the source does not lie below it.
std::string RelativeFolder(const std::string& sourceFile, const std::string& baseFolder) {
  if (baseFolder.empty() || baseFolder.size() > sourceFile.size() ||
      sourceFile.compare(0, baseFolder.size(), baseFolder) != 0)
    return {};
  // The trailing "/" decides whether the base folder's own name is kept. For the source
  // "/a/b/c/x.jpg" the base "/a/b/" gives "c/", while "/a/b" is cut back to "/a/" and gives
  // "b/c/".
  const std::string baseDir = baseFolder.back() == '/' ? baseFolder : ExtractFilePath(baseFolder);
  const std::string rel = ExtractFilePath(std::string_view(sourceFile).substr(baseDir.size()));
  return HasDotDotComponent(rel) ? std::string() : rel;
}

}  // namespace

std::unique_ptr<TStringList> FindFileList(const std::string& folder, std::string_view masks, bool recursive) {
  std::unique_ptr<TStringList> list(NewObject<TStringList>());
  for (const std::string& path : FindFilesByMasks(folder, masks, recursive)) list->Add(path);
  return list;
}

bool SameFileContents(const std::string& fileA, const std::string& fileB, bool ignoreName) {
  // The same path needs no comparison, only the check that it exists and is not a folder.
  if (fileA == fileB) return FileExistsNoDir(fileA);
  struct stat stA {}, stB {};
  if (fileA.empty() || fileB.empty() || stat(fileA.c_str(), &stA) != 0 || stat(fileB.c_str(), &stB) != 0 ||
      S_ISDIR(stA.st_mode) || S_ISDIR(stB.st_mode))
    return false;
  const std::string nameA = ExtractFileName(fileA), nameB = ExtractFileName(fileB);
  if (!ignoreName && nameA != nameB) return false;
  // These states are known without opening the files, so they are settled before any bytes are
  // read. The hidden state comes from the names and counts even with ignoreName: ".a.jpg" never
  // equals "a.jpg".
  if (stA.st_mtim.tv_sec != stB.st_mtim.tv_sec || IsReadOnly(stA) != IsReadOnly(stB) ||
      IsHiddenName(nameA) != IsHiddenName(nameB))
    return false;
  return SameBytes(fileA, fileB);
}

std::string MakeTargetFileName(const std::string& sourceFile, const std::string& baseFolder,
                               const std::string& subFolder, const std::string& targetRoot, bool compareContents,
                               bool keepName, bool shorten, bool& sameFile) {
  sameFile = false;
  const std::string name = ExtractFileName(sourceFile);
  if (name.empty() || name == "." || name == ".." || HasDotDotComponent(subFolder)) return {};
  // The target root "/out", the sub-folder "pics", the base "/src/" and the source "/src/a/x.jpg"
  // give "/out/pics/a/x.jpg". If that is taken, the loop below tries "x0001.jpg", then "x0002.jpg"
  // in the same folder.
  std::string result = IncludeTrailingBackslash(targetRoot) + IncludeTrailingBackslash(subFolder) +
                       RelativeFolder(sourceFile, baseFolder) + name;
  if (shorten) result = ShortenPath(result, false, 1);
  // With keepName an existing target is answered without a comparison, so sameFile stays False
  // even if the contents are equal.
  if (keepName || !EntryExists(result)) return result;
  // The names are ignored because cutting or numbering may have given the target another name than
  // the source.
  if (compareContents && SameFileContents(sourceFile, result, true)) {
    sameFile = true;
    return result;
  }
  for (int attempt = 0; attempt < MaxNumberingAttempts; ++attempt) {
    std::string next;
    NextNumberedFileName(result, 64, next);
    result = std::move(next);
    if (!EntryExists(result)) return result;
    if (compareContents && SameFileContents(sourceFile, result, true)) {
      sameFile = true;
      return result;
    }
  }
  return {};
}

// Looks at the folder's own entries only; files inside its sub-folders do not count.
bool DirectoryHasNoFiles(const std::string& folder) {
  std::vector<TFolderEntry> entries;
  if (!ListFolderEntries(folder, entries)) return true;
  for (const TFolderEntry& entry : entries)
    if (entry.Kind == TFolderEntryKind::File && !IsHiddenName(entry.Name)) return false;
  return true;
}

bool DeleteDirectoryTree(const std::string& folder) {
  // Trailing slashes go first, because filename() of "a/../" is empty and would hide the ".." that
  // the check below has to see.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  const std::filesystem::path asPath(path);
  const std::filesystem::path last = asPath.filename();
  if (asPath.lexically_normal() == "/" || last == "." || last == "..") return false;
  if (!EntryExists(path)) return false;
  std::error_code error;
  std::filesystem::remove_all(asPath, error);
  return !error && !EntryExists(path);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // EINVAL and ENOSYS can mean that the flag or the call is not supported here, which leads to the
  // plain rename; any other error is final.
  if (error != EINVAL && error != ENOSYS) return error;
  // The flag's other EINVAL, a folder moved into itself, fails the plain
  // rename below as well.
  struct stat existing {};
  // lstat also finds a link whose target is gone, so such a link counts as an existing name.
  if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
