#pragma once
// Helpers for the tests of the CUT, Autodesk, portable bitmap and Photo CD
// readers: loading bytes through an exact-size copy (so the sanitizer sees
// any read beside the data), the message a load raises, a bitmap as colours,
// and fixture tools run with an argument vector.

#include "ToolRun.h"
#include "framework/TempFolder.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/PixelRows.h"
#include "pictures/GraphicEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace RasterReaderTest {

template <class T>
TOwnedObject<T> NewReader() {
  return TOwnedObject<T>(NewObject<T>());
}

inline std::unique_ptr<std::uint8_t[]> ExactCopy(const std::string& bytes) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

inline void Load(TGraphicExGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  const auto copy = ExactCopy(bytes);
  reader.LoadImage(copy.get(), bytes.size(), imageIndex);
}

inline bool ReadInfo(TGraphicExGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  const auto copy = ExactCopy(bytes);
  return reader.ReadInfo(copy.get(), bytes.size(), imageIndex);
}

// The message of the EInvalidGraphic a load raises; "" when it loads.
inline std::string LoadError(TGraphicExGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  try {
    Load(reader, bytes, imageIndex);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return {};
}

inline std::uint32_t Rgb(int r, int g, int b) {
  return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// The bitmap's colours as 0xRRGGBB, row after row from the top.
inline std::vector<std::uint32_t> ColorsOf(const TBitmap& bitmap) {
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  std::vector<std::uint32_t> colors(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    RowToBgra32(bitmap.ScanLine(y), width, bitmap.BitsPerPixel(), bitmap.GetPalette().data(),
                reinterpret_cast<std::uint8_t*>(&colors[static_cast<std::size_t>(y) * width]));
    for (int x = 0; x < width; ++x) colors[static_cast<std::size_t>(y) * width + x] &= 0xFFFFFF;
  }
  return colors;
}

// Runs a tool on the PATH with its standard output in output; false (with
// the reason in why) when it is missing or fails.
inline bool RunTool(const std::string& tool, const std::vector<std::string>& args, std::string& output,
                    std::string& why) {
  const std::string path = FindInPath(tool);
  if (path.empty()) {
    why = tool + " is not installed";
    return false;
  }
  const TRunResult result = RunProgram(path, args);
  if (!result.Started || result.ExitCode != 0) {
    why = tool + " failed";
    return false;
  }
  output = result.Output;
  return true;
}

}  // namespace RasterReaderTest
