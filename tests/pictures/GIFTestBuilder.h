#pragma once
// Small GIF files built block by block, for the reader's tests and the fuzz
// seeds. The image data is LZW coded with literal codes only (a clear code
// before the table would widen the codes), so any pixels come out exactly
// and any decoder reads them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace GifTestFiles {

using TRgb = std::array<std::uint8_t, 3>;

// The smallest size field (bits - 1) of a table that holds count entries.
inline int TableBits(std::size_t count) {
  int bits = 1;
  while ((std::size_t(1) << bits) < count) ++bits;
  return bits;
}

inline std::string Le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The entries padded with black to the table's full size.
inline std::string ColorTable(const std::vector<TRgb>& entries) {
  std::string table;
  const std::size_t size = std::size_t(1) << TableBits(entries.size());
  for (std::size_t i = 0; i < size; ++i) {
    const TRgb color = i < entries.size() ? entries[i] : TRgb{0, 0, 0};
    for (std::uint8_t c : color) table += static_cast<char>(c);
  }
  return table;
}

// Signature, version ("87a", "89a"), logical screen and global table.
inline std::string Header(unsigned width, unsigned height, const std::vector<TRgb>& globalTable,
                          const std::string& version = "89a") {
  std::string file = "GIF" + version + Le16(width) + Le16(height);
  const int flags = globalTable.empty() ? 0 : 0x80 | (TableBits(globalTable.size()) - 1);
  file += static_cast<char>(flags);
  file += '\0';  // background index
  file += '\0';  // aspect ratio
  return file + (globalTable.empty() ? std::string() : ColorTable(globalTable));
}

// Bytes as data sub-blocks of at most 255 bytes, with the terminator.
inline std::string SubBlocks(const std::string& bytes) {
  std::string blocks;
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::string block = bytes.substr(at, 255);
    blocks += static_cast<char>(block.size());
    blocks += block;
  }
  return blocks + '\0';
}

inline std::string GraphicControl(int transparentIndex, bool transparentFlag = true) {
  std::string data;
  data += static_cast<char>(transparentFlag ? 1 : 0);
  data += Le16(10);  // delay
  data += static_cast<char>(transparentIndex < 0 ? 0 : transparentIndex);
  return "\x21\xF9" + SubBlocks(data);
}

inline std::string Comment(const std::string& text) { return "\x21\xFE" + SubBlocks(text); }

// An application extension (NETSCAPE looping), which readers pass over.
inline std::string Application() { return "\x21\xFF" + SubBlocks("NETSCAPE2.0"); }

// The LZW code size byte and the coded pixels (each below 2^codeSize) in
// sub-blocks.
inline std::string LzwData(const std::vector<std::uint8_t>& pixels, int codeSize) {
  const unsigned clear = 1u << codeSize, end = clear + 1;
  const int width = codeSize + 1;
  // Literals per clear: the table's entries must stay below 2^width - 1.
  const std::size_t perClear = clear - 2;
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](unsigned code) {
    bits |= code << count;
    count += width;
    while (count >= 8) {
      bytes += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % perClear == 0) put(clear);
    put(pixels[i]);
  }
  put(end);
  if (count > 0) bytes += static_cast<char>(bits & 0xFF);
  return std::string(1, static_cast<char>(codeSize)) + SubBlocks(bytes);
}

struct TImage {
  unsigned Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;  // rows from the top, as shown
  std::vector<TRgb> LocalTable;
  bool Interlaced = false;
  int CodeSize = 0;  // 0: from the largest index (at least 2)
};

// The rows in the order an interlaced file stores them.
inline std::vector<std::uint8_t> Interlace(const std::vector<std::uint8_t>& pixels, unsigned width,
                                           unsigned height) {
  std::vector<std::uint8_t> stored;
  const unsigned starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (unsigned y = starts[pass]; y < height; y += steps[pass])
      stored.insert(stored.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
  return stored;
}

inline std::string Image(const TImage& image) {
  std::string block = "\x2C" + Le16(image.Left) + Le16(image.Top) + Le16(image.Width) + Le16(image.Height);
  int flags = image.Interlaced ? 0x40 : 0;
  if (!image.LocalTable.empty()) flags |= 0x80 | (TableBits(image.LocalTable.size()) - 1);
  block += static_cast<char>(flags);
  if (!image.LocalTable.empty()) block += ColorTable(image.LocalTable);
  int codeSize = image.CodeSize;
  if (codeSize == 0) {
    std::uint8_t largest = 0;
    for (std::uint8_t p : image.Pixels) largest = std::max(largest, p);
    codeSize = 2;
    while ((1u << codeSize) <= largest) ++codeSize;
  }
  const std::vector<std::uint8_t> stored =
      image.Interlaced ? Interlace(image.Pixels, image.Width, image.Height) : image.Pixels;
  return block + LzwData(stored, codeSize);
}

inline const std::string kTrailer = ";";

// A small picture: a width × height image whose pixel (x, y) is
// (x + 2y) mod colours, with a global table of that many colours.
inline std::vector<TRgb> Ramp(std::size_t colours) {
  std::vector<TRgb> table;
  for (std::size_t i = 0; i < colours; ++i)
    table.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 5 + 3)});
  return table;
}

inline std::vector<std::uint8_t> Pattern(unsigned width, unsigned height, unsigned colours) {
  std::vector<std::uint8_t> pixels;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint8_t>((x + 2 * y) % colours));
  return pixels;
}

}  // namespace GifTestFiles
