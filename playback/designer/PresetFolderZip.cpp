/*
 * Packs the files found below a folder into a ZIP archive, which is committed only after every one
 * was added.
 */
#include "playback/designer/PresetFolderZip.h"

#include "framework/FilenameTools.h"
#include "views/wizards/ZipArchiveWriter.h"

#include <vector>

bool ZipPresetFolderFiles(const std::string& folder, const std::string& zipFile) {
  const std::string base = IncludeTrailingBackslash(folder);
  const std::vector<std::string> files = FindFilesByMasks(base, "*", true);
  if (files.empty()) return false;
  TZipArchiveWriter archive;
  if (!archive.Open(zipFile)) return false;
  for (const std::string& file : files) {
    // With base "/p/", "/p/a/b.txt" becomes "a/b.txt"; a file without that prefix keeps only its
    // bare name.
    std::string name = file.substr(0, base.size()) == base ? file.substr(base.size()) : ExtractFileName(file);
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    if (!archive.AddFile(name, file)) return false;
  }
  return archive.Commit();
}
