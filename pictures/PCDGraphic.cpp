#include "pictures/PCDGraphic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kSectorSize = 2048;
constexpr std::uint64_t kMinimumSize = 6144;
constexpr std::uint64_t kRotationByte = 3586;
constexpr std::uint32_t kHighestLevel = 5;
// Levels above this one are made by doubling it.
constexpr std::uint32_t kHighestStoredLevel = 2;
constexpr int kBaseWidth = 192;
constexpr int kBaseHeight = 128;

bool IsOverview(const std::uint8_t* memory) { return std::memcmp(memory, "PCD_OPA", 7) == 0; }

// Where a stored level starts.
std::uint64_t LevelSector(std::uint32_t level, bool overview) {
  if (overview) return 5;
  return level == 0 ? 4 : level == 1 ? 23 : 96;
}

// One plane: width × height samples of a buffer whose rows are stride apart.
struct TPlane {
  std::vector<std::uint8_t> Samples;
  std::size_t Stride = 0;

  std::uint8_t* Row(std::size_t y) { return Samples.data() + y * Stride; }
};

// Doubles the width × height samples at the plane's top left in both
// directions: each sample goes to the even position, an odd column is the
// mean of its left and right neighbours, an odd row the mean of the rows
// above and below (its odd columns the mean of the four diagonal
// neighbours), all rounded up; the last column and row repeat the one before.
void Upsample(TPlane& plane, std::size_t width, std::size_t height) {
  std::vector<std::uint8_t> source(width * height);
  for (std::size_t y = 0; y < height; ++y) std::memcpy(&source[y * width], plane.Row(y), width);
  const std::size_t width2 = width * 2, height2 = height * 2;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = plane.Row(2 * y);
    const std::uint8_t* from = &source[y * width];
    for (std::size_t x = 0; x < width; ++x) row[2 * x] = from[x];
    for (std::size_t x = 1; x < width2; x += 2)
      row[x] = x + 1 == width2 ? row[x - 1] : static_cast<std::uint8_t>((row[x - 1] + row[x + 1] + 1) >> 1);
  }
  for (std::size_t y = 1; y < height2; y += 2) {
    std::uint8_t* row = plane.Row(y);
    const std::uint8_t* above = plane.Row(y - 1);
    if (y + 1 == height2) {
      std::memcpy(row, above, width2);
      continue;
    }
    const std::uint8_t* below = plane.Row(y + 1);
    for (std::size_t x = 0; x < width2; x += 2) row[x] = static_cast<std::uint8_t>((above[x] + below[x] + 1) >> 1);
    for (std::size_t x = 1; x < width2; x += 2)
      row[x] = x + 1 == width2 ? row[x - 1]
                               : static_cast<std::uint8_t>(
                                     (above[x - 1] + above[x + 1] + below[x - 1] + below[x + 1] + 2) >> 2);
  }
}

}  // namespace

bool TPCDGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  return memory != nullptr && size > kMinimumSize &&
         (IsOverview(memory) || std::memcmp(memory + kSectorSize, "PCD", 3) == 0);
}

bool TPCDGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (!IsOwnFormat(memory, size)) return false;
  TImageProperties& info = FImageProperties;
  info.IsOverview = IsOverview(memory);
  info.Rotation = memory[kRotationByte] & 3;
  const std::uint32_t level = info.IsOverview ? 0 : std::min(imageIndex, kHighestLevel);
  info.Width = kBaseWidth << level;
  info.Height = kBaseHeight << level;
  if (info.Rotation == 1 || info.Rotation == 3) std::swap(info.Width, info.Height);
  info.Scheme = ssPhotoYCC;
  info.SampleCount = 3;
  info.SampleBits = 8;
  info.PixelBits = 24;
  info.Packing = level < 3 ? pkNone : pkPCDHuffman;
  info.PageCount = info.IsOverview ? (std::uint32_t(memory[10]) << 8 | memory[11]) : 5;
  return true;
}

void TPCDGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) return;
  const bool overview = FImageProperties.IsOverview;
  const std::uint32_t level = overview ? 0 : std::min(imageIndex, kHighestLevel);
  const std::uint32_t stored = std::min(level, kHighestStoredLevel);
  const std::size_t width = std::size_t(kBaseWidth) << level, height = std::size_t(kBaseHeight) << level;

  TColorManager& colors = *FColorManager;
  colors.SetInputScheme(ssPhotoYCC);
  colors.SetOutputScheme(ssBGR);
  colors.SetInputBits(8);
  colors.SetOutputBits(8);
  colors.SetInputSamples(3);
  colors.SetOutputSamples(3);
  const float weights[] = {0.2125f, 0.7154f, 0.0721f};
  colors.SetChromaParameters(weights, 2, 2);

  // Luminance and the two chroma planes (blue, then red difference), each
  // as large as the picture so that upsampling needs no other buffer.
  std::array<TPlane, 3> planes;
  for (TPlane& plane : planes) {
    plane.Samples.assign(width * height, 0);
    plane.Stride = width;
  }
  std::size_t levelWidth = std::size_t(kBaseWidth) << stored, levelHeight = std::size_t(kBaseHeight) << stored;
  TByteCursor file(memory, size, SPCDFormatName);
  file.Seek(LevelSector(stored, overview) * kSectorSize);
  for (std::size_t pair = 0; pair < levelHeight / 2; ++pair) {
    file.ReadInto({planes[0].Row(2 * pair), levelWidth});
    file.ReadInto({planes[0].Row(2 * pair + 1), levelWidth});
    file.ReadInto({planes[1].Row(pair), levelWidth / 2});
    file.ReadInto({planes[2].Row(pair), levelWidth / 2});
  }
  for (std::uint32_t step = stored; step < level; ++step) {
    Upsample(planes[0], levelWidth, levelHeight);
    Upsample(planes[1], levelWidth / 2, levelHeight / 2);
    Upsample(planes[2], levelWidth / 2, levelHeight / 2);
    levelWidth *= 2;
    levelHeight *= 2;
  }
  Upsample(planes[1], width / 2, height / 2);
  Upsample(planes[2], width / 2, height / 2);

  const std::uint8_t rotation = FImageProperties.Rotation;
  const bool turned = rotation == 1 || rotation == 3;
  SetPixelFormat(pf24bit);
  SetSize(static_cast<int>(turned ? height : width), static_cast<int>(turned ? width : height));
  std::vector<std::uint8_t> converted(width * 3);
  for (std::size_t y = 0; y < height; ++y) {
    const TSampleRow rows[3] = {{planes[0].Row(y), width}, {planes[1].Row(y), width}, {planes[2].Row(y), width}};
    if (!turned) {
      colors.TranslateRow(rows, {ScanLine(static_cast<int>(y)), width * 3}, static_cast<std::int64_t>(width), 0xFF);
      continue;
    }
    colors.TranslateRow(rows, converted, static_cast<std::int64_t>(width), 0xFF);
    // A quarter turn: source row y becomes a bitmap column.
    const std::size_t column = rotation == 1 ? y : height - 1 - y;
    for (std::size_t x = 0; x < width; ++x) {
      const int target = static_cast<int>(rotation == 1 ? width - 1 - x : x);
      std::memcpy(ScanLine(target) + column * 3, &converted[x * 3], 3);
    }
  }
}
