#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards (read-only parts included).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brisvue-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) FPath = pattern + "/";
    EXPECT_FALSE(FPath.empty()) << "mkdtemp failed";
  }
  ~TTempFolder() {
    if (FPath.empty()) return;
    std::error_code error;
    // Give every folder back its write permission so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
    std::filesystem::remove_all(FPath, error);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder with a trailing "/".
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& relative) const { return FPath + relative; }

  // Writes a file (creating its folders) and answers its path.
  std::string Write(const std::string& relative, const std::string& contents = "x") const {
    const std::string path = FPath + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::string MakeFolder(const std::string& relative) const {
    const std::string path = FPath + relative;
    std::filesystem::create_directories(path);
    return path;
  }
  bool Exists(const std::string& relative) const {
    struct stat st {};
    return lstat((FPath + relative).c_str(), &st) == 0;
  }

private:
  std::string FPath;
};
