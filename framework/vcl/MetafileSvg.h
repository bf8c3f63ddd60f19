#pragma once
// The converters from Windows metafiles to SVG, each over a library that
// reads the records: libwmf's SVG layer for WMF, libemf2svg for EMF. Both
// give the document and the picture's size in pixels, and raise
// EInvalidGraphic with SMetafileNotDrawn when the bytes are no metafile they
// can draw. Calls are serialised: neither library is known to be safe to use
// from two threads at once.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// "Die Metadatei kann nicht gezeichnet werden."
extern const char* const SMetafileNotDrawn;

// Held around every call into either library.
std::mutex& MetafileLibraryLock();

struct TMetafileSvg {
  std::string Svg;
  int Width = 0;
  int Height = 0;
};

// True when the bytes begin with an enhanced metafile's header record (type
// 1, signature " EMF" at offset 40).
bool IsEnhancedMetafile(const std::uint8_t* data, std::size_t size);

// A WMF file, with or without the placeable header. The size is libwmf's
// at 96 pixels per inch: the placeable header's frame and units per inch
// where there is one. The drawing fills the picture as libwmf places it
// (the extent of what the records draw). libwmf works within a memory
// budget and a time limit.
TMetafileSvg WmfToSvg(const std::uint8_t* data, std::size_t size);

// An EMF file. The size comes from the header: its frame (in 0.01 mm) at
// the resolution of its reference device (pixels per millimetre). The
// drawing's own extent (the header's bounds) is stretched over it.
TMetafileSvg EmfToSvg(const std::uint8_t* data, std::size_t size);
