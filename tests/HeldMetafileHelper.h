#pragma once
// A stand-in for the metafile helper that holds every drawing until the test
// lets it go, so a metafile load takes as long as the test wants: a shell
// script named as the helper, which marks its drawing as waiting (by its
// process id), waits until the pass file exists (8 s at most, within the
// helper's time limit) and then takes the mark away and runs the real
// helper with its arguments and input, noting that it passed. A stand-in
// killed while it waits leaves its mark behind. Drawings pass at once until Hold; the real helper
// is named again at the end. For a program of its own that runs the helper
// lying beside it, the stand-in takes that helper's place instead (the real
// one moved aside, and back at the end), and may hold drawings longer.

#include "framework/vcl/MetafileHelperProcess.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class THeldMetafileHelper {
public:
  // The script and its marks in folder; the real helper is the one named now.
  // A drawing is held at most holdSeconds (the helper's own time limit is
  // a minute); a test that looks at the screen many times while it holds
  // one takes longer on a loaded machine.
  explicit THeldMetafileHelper(const std::filesystem::path& folder, int holdSeconds = 8)
      : FFolder(folder / "held-helper"), FRealHelper(MetafileHelperPath()) {
    if (FRealHelper.empty()) return;
    WriteStandIn(FFolder / "brisvue-metafile", holdSeconds);
    NameMetafileHelper((FFolder / "brisvue-metafile").string());
  }
  // Stands in at helper, the helper a program beside it runs, holding a
  // drawing at most holdSeconds; marks in folder.
  THeldMetafileHelper(const std::filesystem::path& folder, const std::filesystem::path& helper, int holdSeconds)
      : FFolder(folder / "held-helper"), FStandIn(helper) {
    std::error_code error;
    if (!std::filesystem::exists(helper, error)) return;
    FRealHelper = helper.string() + ".real";
    std::filesystem::rename(helper, FRealHelper, error);
    if (error) {
      FRealHelper.clear();
      return;
    }
    WriteStandIn(helper, holdSeconds);
  }
  ~THeldMetafileHelper() {
    if (FRealHelper.empty()) return;
    Release();
    if (FStandIn.empty()) {
      NameMetafileHelper(FRealHelper);
    } else {
      std::error_code error;
      std::filesystem::rename(FRealHelper, FStandIn, error);
    }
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
  int Waiting() const { return CountMarks(true); }
  // Drawings that went on to the real helper so far.
  int Passed() const {
    std::ifstream passed(FFolder / "passed");
    int count = 0;
    for (std::string line; std::getline(passed, line);) ++count;
    return count;
  }
  // Drawings whose stand-in was killed while it waited.
  int Killed() const { return CountMarks(false); }
  // Killed counts from now on. The marks of stand-ins no longer running are
  // taken away: one killed as it passed may leave its mark a moment longer
  // (its rm runs on), one killed before it looked at the pass file for good.
  void ForgetKilled() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder, error))
      if (IsMark(entry.path()) && !Runs(entry.path())) std::filesystem::remove(entry.path(), error);
  }

private:
  void WriteStandIn(const std::filesystem::path& script, int holdSeconds) {
    std::filesystem::create_directories(FFolder);
    std::ofstream(script) << "#!/bin/sh\n"
                             "dir='" << FFolder.string() << "'\n"
                             ": > \"$dir/waiting.$$\"\n"
                             "n=0\n"
                             "while [ ! -e \"$dir/pass\" ] && [ $n -lt " << holdSeconds * 10
                          << " ]; do sleep 0.1; n=$((n + 1)); done\n"
                             "rm -f \"$dir/waiting.$$\"\n"
                             "echo $$ >> \"$dir/passed\"\n"
                             "exec '" << FRealHelper << "' \"$@\"\n";
    ::chmod(script.c_str(), 0700);
    Release();
  }

  static bool IsMark(const std::filesystem::path& path) { return path.filename().string().rfind("waiting.", 0) == 0; }
  // Whether the stand-in that made the mark runs.
  static bool Runs(const std::filesystem::path& mark) {
    const pid_t pid = static_cast<pid_t>(std::atol(mark.filename().string().c_str() + 8));
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
  }
  // The marks whose stand-in runs, or those whose stand-in is gone.
  int CountMarks(bool running) const {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder, error))
      if (IsMark(entry.path()) && Runs(entry.path()) == running) ++count;
    return count;
  }

  std::filesystem::path FFolder;
  std::string FRealHelper;
  // Where the stand-in took a program's helper's place; empty when named.
  std::filesystem::path FStandIn;
};
