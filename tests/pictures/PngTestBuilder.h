#pragma once
// Hand-made PNG files for the PNG reader's tests and the fuzzer's seeds:
// chunks with their CRC, image data filtered row by row (plain or Adam7)
// and packed by zlib.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace PngTestFiles {

using namespace std::string_literals;

inline std::string BigEndian16(std::uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string BigEndian32(std::uint32_t v) { return BigEndian16(v >> 16) + BigEndian16(v & 0xFFFF); }

inline std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + body + BigEndian32(crc);
}

inline std::string WithBadCrc(std::string chunk) {
  chunk.back() = static_cast<char>(chunk.back() ^ 1);
  return chunk;
}

inline std::string Header(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0,
                          int compression = 0) {
  return Chunk("IHDR", BigEndian32(width) + BigEndian32(height) + char(depth) + char(colorType) + char(compression) +
                           char(0) + char(interlace));
}

inline const std::string kSignature = "\x89PNG\r\n\x1A\n"s;

// The signature, the chunks and IEND.
inline std::string Png(const std::vector<std::string>& chunks) {
  std::string file = kSignature;
  for (const std::string& chunk : chunks) file += chunk;
  return file + Chunk("IEND", "");
}

inline std::string Zlib(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  return packed;
}

// A zlib stream in pieces: each piece ends on a full flush, so the bytes up
// to the end of any piece inflate to exactly the raw pieces so far.
inline std::vector<std::string> ZlibPieces(const std::vector<std::string>& raw) {
  z_stream stream{};
  deflateInit(&stream, 6);
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string out(deflateBound(&stream, static_cast<uLong>(raw[i].size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw[i].data()));
    stream.avail_in = static_cast<uInt>(raw[i].size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, i + 1 == raw.size() ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    pieces.push_back(out);
  }
  deflateEnd(&stream);
  return pieces;
}

// A picture as the file holds it: samples packed into rows, without filter bytes.
struct TImage {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  int Depth = 8;
  int ColorType = 2;
  std::vector<std::string> Rows;

  int Samples() const {
    switch (ColorType) {
      case 2: return 3;
      case 4: return 2;
      case 6: return 4;
      default: return 1;
    }
  }
  int PixelBits() const { return Depth * Samples(); }
  std::size_t RowBytes(std::uint32_t pixels) const { return (std::size_t(pixels) * PixelBits() + 7) / 8; }
};

// The bits of pixel x of a packed row (pixels of 8 bits or more: its bytes).
inline std::uint64_t PixelAt(const std::string& row, std::uint32_t x, int bits) {
  std::uint64_t value = 0;
  for (int i = 0; i < bits; ++i) {
    const std::uint64_t bit = std::uint64_t(x) * bits + i;
    value = value << 1 | (std::uint8_t(row[bit / 8]) >> (7 - bit % 8) & 1);
  }
  return value;
}

inline void PutPixel(std::string& row, std::uint32_t x, int bits, std::uint64_t value) {
  for (int i = 0; i < bits; ++i) {
    const std::uint64_t bit = std::uint64_t(x) * bits + i;
    if (value >> (bits - 1 - i) & 1) row[bit / 8] = static_cast<char>(row[bit / 8] | 0x80 >> (bit % 8));
  }
}

inline int Predict(int filter, int a, int b, int c) {
  switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: {
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default: return 0;
  }
}

// A row with its filter byte, filtered against the previous row of its pass.
inline std::string Filtered(const std::string& row, const std::string& previous, int filter, std::size_t bpp) {
  std::string out(1, char(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? std::uint8_t(row[i - bpp]) : 0, b = std::uint8_t(previous[i]),
              c = i >= bpp ? std::uint8_t(previous[i - bpp]) : 0;
    out += static_cast<char>(std::uint8_t(row[i]) - Predict(filter, a, b, c));
  }
  return out;
}

struct TPassShape {
  std::uint32_t RowStart, RowStep, ColumnStart, ColumnStep;
};
constexpr TPassShape kAdam7[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                  {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};

// The rows as the image data holds them, each with its filter byte; the
// filter of row n (counted over all passes) is filterOf(n).
inline std::string ImageData(const TImage& image, bool interlaced, const std::function<int(int)>& filterOf = {}) {
  const std::size_t bpp = std::max(1, image.PixelBits() / 8);
  auto filter = [&](int n) { return filterOf ? filterOf(n) : 0; };
  std::string raw;
  int n = 0;
  if (!interlaced) {
    std::string previous(image.RowBytes(image.Width), '\0');
    for (const std::string& row : image.Rows) {
      raw += Filtered(row, previous, filter(n++), bpp);
      previous = row;
    }
    return raw;
  }
  for (const TPassShape& pass : kAdam7) {
    if (pass.ColumnStart >= image.Width) continue;
    const std::uint32_t width = (image.Width - pass.ColumnStart + pass.ColumnStep - 1) / pass.ColumnStep;
    std::string previous(image.RowBytes(width), '\0');
    for (std::uint32_t y = pass.RowStart; y < image.Height; y += pass.RowStep) {
      std::string row(image.RowBytes(width), '\0');
      for (std::uint32_t i = 0; i < width; ++i)
        PutPixel(row, i, image.PixelBits(),
                 PixelAt(image.Rows[y], pass.ColumnStart + i * pass.ColumnStep, image.PixelBits()));
      raw += Filtered(row, previous, filter(n++), bpp);
      previous = row;
    }
  }
  return raw;
}

// Rows of samples from a function of the position and the sample number.
inline TImage MakeImage(std::uint32_t width, std::uint32_t height, int depth, int colorType,
                        const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y, int sample)>& value) {
  TImage image{width, height, depth, colorType, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    std::string row(image.RowBytes(width), '\0');
    for (std::uint32_t x = 0; x < width; ++x)
      for (int s = 0; s < image.Samples(); ++s)
        PutPixel(row, x * image.Samples() + s, depth, value(x, y, s) & ((1u << depth) - 1));
    image.Rows.push_back(row);
  }
  return image;
}

// A varied pattern for every depth.
inline std::uint32_t Pattern(std::uint32_t x, std::uint32_t y, int sample) {
  return x * 37 + y * 101 + sample * 59 + x * y;
}

inline std::string GreyPalette(int entries) {
  std::string palette;
  for (int i = 0; i < entries; ++i) palette += std::string(3, char(i * 255 / std::max(entries - 1, 1)));
  return palette;
}

inline std::string PngOf(const TImage& image, bool interlaced, const std::vector<std::string>& before = {},
                         const std::function<int(int)>& filterOf = {}) {
  std::vector<std::string> chunks = {Header(image.Width, image.Height, image.Depth, image.ColorType, interlaced)};
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back(Chunk("IDAT", Zlib(ImageData(image, interlaced, filterOf))));
  return Png(chunks);
}

}  // namespace PngTestFiles
