#pragma once
// The real camera files of ../shared/corpora/exif-samples, used in place.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::filesystem::path ExifSamplesFolder() { return std::filesystem::path(BRISVUE_CORPORA_DIR) / "exif-samples"; }

// Skips the calling test when the corpus is not there (a clone outside the
// project's set-up).
#define SKIP_WITHOUT_EXIF_SAMPLES()                        \
  if (!std::filesystem::is_directory(ExifSamplesFolder())) \
  GTEST_SKIP() << "the EXIF sample files are not present at " << ExifSamplesFolder().string()

inline std::string ExifSample(const std::string& relative) { return (ExifSamplesFolder() / relative).string(); }
