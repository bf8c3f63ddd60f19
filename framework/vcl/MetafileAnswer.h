#pragma once
// The metafile helper's answer taken as it arrives: its first line, then the
// pixels (B, G, R, A with straight alpha), laid over white into a 24-bit
// picture row by row, so that the drawing is never held twice.

#include "framework/vcl/BmpCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class TMetafileAnswer {
public:
  // The drawing asked of the helper: fitted into width × height, or exactly
  // that size.
  TMetafileAnswer(int width, int height, bool exact) : FAskedWidth(width), FAskedHeight(height), FExact(exact) {}

  // The next piece; false when it is no answer of our helper to what was
  // asked (a first line of another size, more pixels than it gives).
  bool Take(const char* data, std::size_t size);
  // The whole drawing arrived.
  bool Complete() const { return FHeadRead && FReceived == FExpected; }
  const TBmpImage& Image() const { return FImage; }
  TBmpImage TakeImage() { return std::move(FImage); }

private:
  bool ReadHead();
  // The next pixel over white, at its place.
  void StorePixel(const std::uint8_t* pixel);

  const int FAskedWidth, FAskedHeight;
  const bool FExact;
  std::string FHead;
  bool FHeadRead = false;
  TBmpImage FImage;
  std::size_t FExpected = 0;
  std::size_t FReceived = 0;
  std::uint8_t FPixel[4] = {};
  int FPending = 0;
  std::int32_t FColumn = 0, FRow = 0;
};
