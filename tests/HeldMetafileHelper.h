#pragma once
// A stand-in for the metafile helper that holds every drawing until the test
// lets it go, so a metafile load takes as long as the test wants: a shell
// script named as the helper, which marks its drawing as waiting, waits
// until the pass file exists (8 s at most, within the helper's time limit)
// and then runs the real helper with its arguments and input. Drawings pass
// at once until Hold; the real helper is named again at the end.

#include "framework/vcl/MetafileHelperProcess.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

class THeldMetafileHelper {
public:
  // The script and its marks in folder; the real helper is the one named now.
  explicit THeldMetafileHelper(const std::filesystem::path& folder)
      : FFolder(folder / "held-helper"), FRealHelper(MetafileHelperPath()) {
    if (FRealHelper.empty()) return;
    std::filesystem::create_directories(FFolder);
    const std::filesystem::path script = FFolder / "brisvue-metafile";
    std::ofstream(script) << "#!/bin/sh\n"
                             "dir='" << FFolder.string() << "'\n"
                             ": > \"$dir/waiting.$$\"\n"
                             "n=0\n"
                             "while [ ! -e \"$dir/pass\" ] && [ $n -lt 80 ]; do sleep 0.1; n=$((n + 1)); done\n"
                             "rm -f \"$dir/waiting.$$\"\n"
                             "exec '" << FRealHelper << "' \"$@\"\n";
    ::chmod(script.c_str(), 0700);
    Release();
    NameMetafileHelper(script.string());
  }
  ~THeldMetafileHelper() {
    if (FRealHelper.empty()) return;
    Release();
    NameMetafileHelper(FRealHelper);
  }
  THeldMetafileHelper(const THeldMetafileHelper&) = delete;
  THeldMetafileHelper& operator=(const THeldMetafileHelper&) = delete;

  // False without a real helper to stand in for.
  bool IsValid() const { return !FRealHelper.empty(); }
  // Drawings from now on wait.
  void Hold() { std::filesystem::remove(FFolder / "pass"); }
  // Waiting drawings go on, and new ones pass.
  void Release() { std::ofstream(FFolder / "pass").flush(); }
  // Drawings waiting now.
  int Waiting() const {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder, error))
      count += entry.path().filename().string().rfind("waiting.", 0) == 0 ? 1 : 0;
    return count;
  }

private:
  std::filesystem::path FFolder;
  std::string FRealHelper;
};
