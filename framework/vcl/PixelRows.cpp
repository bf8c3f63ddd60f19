/*
 * Converts single rows of bitmap pixels to and from B,G,R,A bytes, and picks palette entries for
 * colours that go into indexed rows. Reading looks each index up in the caller's palette, or
 * widens packed 5- and 6-bit channels to a full byte. Writing drops the low bits again, or asks a
 * TPaletteMatcher for the nearest entry, whose cache carries over from row to row while the same
 * matcher is used. The row functions check neither buffer sizes nor the depth, so callers size
 * rows with BytesPerScanline first.
 */
#include "framework/vcl/PixelRows.h"

#include <climits>
#include <cstring>

namespace {

// The top bits are repeated in the freed low bits so that the full range is reached: 31 gives 248
// | 7 = 255, where a plain shift would stop at 248, and 16 gives 128 | 4 = 132.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

}  // namespace

// IsIndexedLayout accepts every value up to 8, even 0 or 2, and the switches below treat an
// unlisted depth as 8 or 32 bits, so odd depths must be caught here.
bool IsKnownLayout(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

std::int64_t BytesPerScanline(std::int64_t width, int bitsPerPixel) {
  // A 15-bit pixel still occupies a whole 16-bit word: 32 pixels take 64 bytes, not 60.
  const int storageBits = bitsPerPixel == 15 ? 16 : bitsPerPixel;
  // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes with one of padding.
  return ((width * storageBits + 31) / 32) * 4;
}

std::uint8_t GetPixelIndex(const std::uint8_t* row, std::int64_t x, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      // Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

void SetPixelIndex(std::uint8_t* row, std::int64_t x, int bitsPerPixel, std::uint8_t index) {
  switch (bitsPerPixel) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      // Pixels sharing the byte keep their bits, so a row can be written in any order.
      row[x >> 3] = static_cast<std::uint8_t>((index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      std::uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F))
                     : static_cast<std::uint8_t>((byte & 0x0F) | ((index & 0x0F) << 4));
      break;
    }
    default:
      row[x] = index;
  }
}

// One loop per layout: the layout is the same for the whole row, and a
// switch inside the loop kept the compiler from vectorising the common 24-
// and 32-bit rows.
void RowToBgra32(const std::uint8_t* row, std::int64_t width, int bitsPerPixel, const TRGBQuad* palette,
                 std::uint8_t* out) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      for (std::int64_t x = 0; x < width; ++x, out += 4) {
        const TRGBQuad& entry = palette[GetPixelIndex(row, x, bitsPerPixel)];
        out[0] = entry.rgbBlue;
        out[1] = entry.rgbGreen;
        out[2] = entry.rgbRed;
        out[3] = 255;
      }
      break;
    case 15:
      for (std::int64_t x = 0; x < width; ++x, out += 4) {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        out[0] = Expand5(v & 31);
        out[1] = Expand5((v >> 5) & 31);
        out[2] = Expand5((v >> 10) & 31);
        out[3] = 255;
      }
      break;
    case 16:
      for (std::int64_t x = 0; x < width; ++x, out += 4) {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        out[0] = Expand5(v & 31);
        out[1] = Expand6((v >> 5) & 63);
        out[2] = Expand5((v >> 11) & 31);
        out[3] = 255;
      }
      break;
    case 24:
      for (std::int64_t x = 0; x < width; ++x, out += 4, row += 3) {
        out[0] = row[0];
        out[1] = row[1];
        out[2] = row[2];
        out[3] = 255;
      }
      break;
    default:
      // A negative width would become a huge size_t here; the loops above simply do not run for
      // one.
      if (width > 0) std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
  }
}

std::uint8_t TPaletteMatcher::IndexOf(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  // The key is the colour alone, so the palette must stay alive and unchanged while the matcher is
  // in use.
  const std::uint32_t key = b | (g << 8) | (r << 16);
  if (auto found = FCache.find(key); found != FCache.end()) return found->second;
  std::uint8_t best = 0;
  int bestDistance = INT_MAX;
  // The answer is one byte, so entries past 255 are out of reach; an empty palette gives 0.
  for (std::size_t i = 0; i < FPalette.size() && i < 256; ++i) {
    const int db = int(FPalette[i].rgbBlue) - b;
    const int dg = int(FPalette[i].rgbGreen) - g;
    const int dr = int(FPalette[i].rgbRed) - r;
    const int distance = db * db + dg * dg + dr * dr;
    // Strictly less, so among equally near entries the lowest index wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
      if (distance == 0) break;
    }
  }
  FCache.emplace(key, best);
  return best;
}

void Bgra32ToRow(const std::uint8_t* bgra, std::int64_t width, int bitsPerPixel, std::uint8_t* row,
                 TPaletteMatcher* matcher) {
  for (std::int64_t x = 0; x < width; ++x, bgra += 4) {
    switch (bitsPerPixel) {
      case 1:
      case 4:
      case 8:
        SetPixelIndex(row, x, bitsPerPixel, matcher->IndexOf(bgra[0], bgra[1], bgra[2]));
        break;
      case 15: {
        // Cutting the low bits undoes Expand5 exactly, so a 15-bit row survives the round trip;
        // other values shift slightly, 200 becoming 25 and reading back as 206.
        const unsigned v = (bgra[0] >> 3) | ((bgra[1] >> 3) << 5) | ((bgra[2] >> 3) << 10);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
      }
      case 16: {
        const unsigned v = (bgra[0] >> 3) | ((bgra[1] >> 2) << 5) | ((bgra[2] >> 3) << 11);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
      }
      case 24:
        row[3 * x] = bgra[0];
        row[3 * x + 1] = bgra[1];
        row[3 * x + 2] = bgra[2];
        break;
      default:
        row[4 * x] = bgra[0];
        row[4 * x + 1] = bgra[1];
        row[4 * x + 2] = bgra[2];
        row[4 * x + 3] = bgra[3];
    }
  }
}

std::vector<TRGBQuad> DefaultPalette(int bitsPerPixel) {
  auto quad = [](int r, int g, int b) {
    return TRGBQuad{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 0};
  };
  std::vector<TRGBQuad> palette;
  switch (bitsPerPixel) {
    case 1:
      palette = {quad(0, 0, 0), quad(255, 255, 255)};
      break;
    case 4:
      palette = {quad(0, 0, 0),       quad(128, 0, 0),   quad(0, 128, 0),   quad(128, 128, 0),
                 quad(0, 0, 128),     quad(128, 0, 128), quad(0, 128, 128), quad(192, 192, 192),
                 quad(128, 128, 128), quad(255, 0, 0),   quad(0, 255, 0),   quad(255, 255, 0),
                 quad(0, 0, 255),     quad(255, 0, 255), quad(0, 255, 255), quad(255, 255, 255)};
      break;
    case 8:
      // Blue runs fastest, so a cube colour has index 36r + 6g + b: pure red (5, 0, 0) is entry
      // 180.
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) palette.push_back(quad(r * 51, g * 51, b * 51));
      // Greys between the cube's levels; 40 of them fill the palette to 256.
      for (int i = 1; palette.size() < 256; ++i) {
        // Runs from 6 (i = 1) to 248 (i = 40); no value meets a multiple of 51, so no cube grey is
        // repeated.
        const int v = i * 255 / 41;
        palette.push_back(quad(v, v, v));
      }
      break;
    default:
      break;
  }
  return palette;
}
