#pragma once
// The drawing side of the metafile helper program (brisvue-metafile): the
// libraries that read the records draw them into pixels, WMF through
// libwmf's own raster layer (as its wmf2gd does), EMF through libemf2svg's
// SVG document drawn by librsvg (as its emf2svg-conv and rsvg-convert do).
// They run only inside that program: both libraries read beside their data
// or loop for a long time on damaged files, so the program that shows
// pictures never calls them itself (framework/vcl/Metafile.h).

#include "framework/SanitizerSlowdown.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What a drawing may cost: the helper's processor time, in seconds. The
// process's soft limit (SIGXCPU) lies here; the WMF drawing also stops
// itself there.
inline constexpr int kMetafileProcessorSeconds = 10 * kSanitizerSlowdown;

// The size asked for: fitted into the box keeping the aspect ratio and never
// larger than the metafile's own size (a box of 0 × 0 asks for that size),
// or exactly the box (Exact); either way within kMaxMetafilePixels
// (framework/vcl/MetafileDrawingSize.h).
struct TMetafileRequest {
  int BoxWidth = 0;
  int BoxHeight = 0;
  bool Exact = false;
};

struct TMetafileDrawing {
  // The metafile's own size in pixels.
  int OwnWidth = 0;
  int OwnHeight = 0;
  int Width = 0;
  int Height = 0;
};

// Takes the drawing: Height rows of Width pixels from the top, each B, G, R,
// A with straight (not premultiplied) alpha, a row every stride bytes; false
// when it could not be passed on. The pixels live only for the call: they
// are the library's own image, turned into this order where it lies.
using TMetafilePixels =
    std::function<bool(const TMetafileDrawing& drawing, const std::uint8_t* rows, std::size_t stride)>;

enum class TMetafileOutcome {
  Drawn,
  // The bytes are no metafile the library can draw (or the pixels could
  // not be passed on).
  Refused,
  // Drawing it would take more memory or time than a picture may.
  TooCostly,
  // An EMF, but libemf2svg (which reads its records) or librsvg (which
  // draws them) cannot be loaded.
  ConverterMissing,
  RendererMissing,
};

// The drawn size for a metafile of the own size.
void SizeForRequest(const TMetafileRequest& request, TMetafileDrawing& drawing);

// A WMF file, with or without the placeable header. Its own size is libwmf's
// at 96 pixels per inch (the placeable header's frame where there is one);
// the drawing fills the picture as libwmf places it (the extent of what the
// records draw, widened to cover the ink of their texts' glyphs),
// over white. Playing stops as too costly once the helper has used
// kMetafileProcessorSeconds of processor time.
TMetafileOutcome DrawWmf(const std::string& bytes, const TMetafileRequest& request, const TMetafilePixels& answer);

// An EMF file. Its own size is the header's frame (0.01 mm) at 96 pixels
// per inch; the records are placed by the header's reference device (pixels
// and millimetres) into the frame. The header's bounds do not clip: a record
// outside them is drawn where it falls in the frame. Where nothing is drawn
// the picture is transparent. libemf2svg and librsvg
// are loaded for it alone (a WMF's drawing is spared their memory).
TMetafileOutcome DrawEmf(const std::string& bytes, const TMetafileRequest& request, const TMetafilePixels& answer);
