#pragma once
// The build's files that the test processes share while CTest runs them side
// by side: the built programs with their metafile helper, data and plug-ins,
// and the tests' own copy of the helper. A test that moves, changes or
// removes one of them, even for a moment and back, takes it from every test
// running meanwhile (a browser started then finds no helper beside it). So
// every test must leave them exactly as it found them, down to the time of
// their last change: each test is checked on its own, whatever runs beside
// it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class TSharedBuildFilesGuard : public ::testing::EmptyTestEventListener {
public:
  // folders: the shared folders, separated by "|".
  explicit TSharedBuildFilesGuard(const std::string& folders) {
    std::istringstream list(folders);
    for (std::string folder; std::getline(list, folder, '|');)
      if (!folder.empty()) FFolders.push_back(folder);
  }

  void OnTestStart(const ::testing::TestInfo&) override { FBefore = Look(); }
  // Runs before the result is printed: a failure added here is the test's.
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::map<std::string, std::string> after = Look();
    if (after != FBefore) ADD_FAILURE() << "the test changed files other tests use meanwhile:\n" << Changes(after);
  }

private:
  // Each file and folder below the shared folders (not the build's own
  // records: CMakeFiles, *_autogen) with what a move, a write, a change of
  // its rights or its removal changes.
  std::map<std::string, std::string> Look() const {
    std::map<std::string, std::string> files;
    for (const std::filesystem::path& folder : FFolders) {
      std::error_code error;
      std::filesystem::recursive_directory_iterator it(folder, error), end;
      for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(error) && (name == "CMakeFiles" || name.ends_with("_autogen"))) {
          it.disable_recursion_pending();
          continue;
        }
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        std::ostringstream state;
        state << "inode " << info.st_ino << ", mode " << std::oct << info.st_mode << std::dec << ", " << info.st_size
              << " bytes, changed " << info.st_ctim.tv_sec << "." << info.st_ctim.tv_nsec;
        files[it->path().string()] = state.str();
      }
    }
    return files;
  }

  std::string Changes(const std::map<std::string, std::string>& after) const {
    std::string text;
    for (const auto& [path, state] : FBefore) {
      const auto now = after.find(path);
      if (now == after.end())
        text += path + ": gone\n";
      else if (now->second != state)
        text += path + ": " + state + " before, " + now->second + " after\n";
    }
    for (const auto& [path, state] : after)
      if (FBefore.count(path) == 0) text += path + ": new\n";
    return text;
  }

  std::vector<std::filesystem::path> FFolders;
  std::map<std::string, std::string> FBefore;
};

// Checks every test of this process.
inline void GuardSharedBuildFiles() {
#ifdef BRISVUE_SHARED_TEST_FOLDERS
  ::testing::UnitTest::GetInstance()->listeners().Append(new TSharedBuildFilesGuard(BRISVUE_SHARED_TEST_FOLDERS));
#endif
}
