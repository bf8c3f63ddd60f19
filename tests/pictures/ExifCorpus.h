#pragma once
// The real camera files of ../shared/corpora/exif-samples, used in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/StringConv.h"

inline std::filesystem::path ExifSamplesFolder() { return std::filesystem::path(BRISVUE_CORPORA_DIR) / "exif-samples"; }

// Skips the calling test when the corpus is not there (a clone outside the
// project's set-up).
#define SKIP_WITHOUT_EXIF_SAMPLES()                        \
  if (!std::filesystem::is_directory(ExifSamplesFolder())) \
  GTEST_SKIP() << "the EXIF sample files are not present at " << ExifSamplesFolder().string()

inline std::string ExifSample(const std::string& relative) { return (ExifSamplesFolder() / relative).string(); }

// The JPEG and TIFF files of the corpus, as paths relative to its folder
// ("jpg/Canon_40D.jpg"), sorted.
inline std::vector<std::string> ExifSampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ExifSamplesFolder())) {
    const std::string extension = LowerCase(entry.path().extension().string());
    if (entry.is_regular_file() &&
        (extension == ".jpg" || extension == ".jpeg" || extension == ".tif" || extension == ".tiff"))
      files.push_back(std::filesystem::relative(entry.path(), ExifSamplesFolder()).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}
