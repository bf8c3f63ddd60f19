#pragma once
// The test pictures of the benchmarks: the JPEG files of a folder, and the
// 4000 × 3000 picture they are made of (gradients, edges and noise, so the
// encoder and decoder have real work; each number a little different).

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/WholeFile.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The JPEG files directly in folder, sorted by name.
inline std::vector<std::string> JpegFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = LowerCase(entry.path().extension().string());
    if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif"))
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Reads every file once, so no side of a comparison pays for the disk.
inline void ReadIntoPageCache(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    try {
      ReadWholeFile(file);
    } catch (...) {
    }
  }
}

// Paints picture number n into a 24-bit bitmap of any size.
inline void PaintBenchPicture(TBitmap& picture, int n) {
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      std::uint32_t hash = std::uint32_t(x + n) * 2654435761u ^ std::uint32_t(y) * 40503u;
      hash ^= hash >> 15;
      const bool block = ((x / (37 + n)) + (y / 23)) % 2 == 0;
      row[3 * x] = std::uint8_t(block ? 200 + (hash & 31) : 40 + (hash & 63));
      row[3 * x + 1] = std::uint8_t((x * 255) / 3999);
      row[3 * x + 2] = std::uint8_t(127.5 + 127.5 * std::sin((x * x + y * y) * 1e-5 + n));
    }
  }
}
