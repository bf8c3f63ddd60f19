#pragma once
// Pictures for the JPEG tests: 24-bit bitmaps with known content, JPEG files
// made from them, and a look at a JPEG file's segments.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/JpegCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using TBitmapPtr = TOwnedObject<TBitmap>;

inline TBitmapPtr MakeBitmap(int width, int height, TPixelFormat format = pf24bit) {
  TBitmapPtr bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  return bitmap;
}

// Smooth colours that survive JPEG well: red across, green down, blue both.
inline TBitmapPtr MakeGradient(int width, int height) {
  TBitmapPtr bitmap = MakeBitmap(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = static_cast<std::uint8_t>((x + y) * 255 / (width + height));
      row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / height);
      row[x * 3 + 2] = static_cast<std::uint8_t>(x * 255 / width);
    }
  }
  return bitmap;
}

// Reddish noise: large entropy data, so a cut file loses real picture data.
inline TBitmapPtr MakeNoise(int width, int height, unsigned seed = 1) {
  TBitmapPtr bitmap = MakeBitmap(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int jitter = static_cast<int>((seed >> 16) % 61) - 30;
      row[x * 3 + 0] = static_cast<std::uint8_t>(30 + jitter);
      row[x * 3 + 1] = static_cast<std::uint8_t>(40 + jitter);
      row[x * 3 + 2] = static_cast<std::uint8_t>(200 + jitter);
    }
  }
  return bitmap;
}

inline std::string EncodeTestJpeg(const TBitmap& bitmap, int quality = 90, bool progressive = false) {
  TJpegEncodeSettings settings;
  settings.Quality = quality;
  settings.Progressive = progressive;
  return EncodeJpeg(bitmap, settings);
}

// One marker segment of a JPEG file (the entropy data after SOS not included).
struct TJpegSegment {
  std::uint8_t Marker = 0;
  std::size_t Offset = 0;  // of the 0xFF
  std::string Data;        // the length bytes and the payload
};

// The segments from SOI up to and including the first SOS.
inline std::vector<TJpegSegment> JpegHeaderSegments(const std::string& file) {
  std::vector<TJpegSegment> segments;
  std::size_t pos = 2;
  while (pos + 4 <= file.size() && static_cast<std::uint8_t>(file[pos]) == 0xFF) {
    TJpegSegment segment;
    segment.Marker = static_cast<std::uint8_t>(file[pos + 1]);
    segment.Offset = pos;
    const std::size_t length = (std::size_t(static_cast<std::uint8_t>(file[pos + 2])) << 8) |
                               static_cast<std::uint8_t>(file[pos + 3]);
    segment.Data = file.substr(pos + 2, length);
    segments.push_back(segment);
    pos += 2 + length;
    if (segment.Marker == 0xDA) break;
  }
  return segments;
}

inline std::vector<std::uint8_t> JpegMarkers(const std::string& file) {
  std::vector<std::uint8_t> markers;
  for (const TJpegSegment& segment : JpegHeaderSegments(file)) markers.push_back(segment.Marker);
  return markers;
}

// The largest difference of one channel between the decoded picture and the bitmap.
inline int MaxChannelDifference(const TBmpImage& image, const TBitmap& bitmap) {
  int worst = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width * 3; ++x)
      worst = std::max(worst, std::abs(int(image.ScanLine(y)[x]) - int(bitmap.ScanLine(y)[x])));
  return worst;
}
