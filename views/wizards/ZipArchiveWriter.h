#pragma once
// Writing a new ZIP archive with libzip, as the CD/DVD wizard packs its
// output folder and the layout designer exports its movement-path presets:
// files and folders under UTF-8 names, written as a whole when committed.
// libzip writes the archive into a temporary file beside it and renames it
// over the archive only when everything was written; an archive that is not
// committed is discarded and leaves nothing behind. Whoever opens it uses
// it; may run in any thread.

#include <functional>
#include <string>

struct zip;

class TZipArchiveWriter {
public:
  TZipArchiveWriter() = default;
  // Discards an archive that was opened and not committed.
  ~TZipArchiveWriter();
  TZipArchiveWriter(const TZipArchiveWriter&) = delete;
  TZipArchiveWriter& operator=(const TZipArchiveWriter&) = delete;

  // Starts a new archive at fileName; an existing one is replaced only when
  // the new one is committed.
  bool Open(const std::string& fileName);
  // The whole content of sourceFile under name (a later entry of the same
  // name replaces an earlier one). The file is read when committing.
  bool AddFile(const std::string& name, const std::string& sourceFile);
  // A folder entry; name ends with "/".
  bool AddFolder(const std::string& name);
  // Told the written share (0 to 1, in steps of about 1%) while Commit writes.
  void SetProgress(std::function<void(double fraction)> onProgress);
  // Writes the archive; on failure it is discarded. False on any error.
  bool Commit();
  void Discard();

private:
  static void ProgressCallback(zip* archive, double fraction, void* data);

  zip* FArchive = nullptr;
  std::function<void(double)> FOnProgress;
};
