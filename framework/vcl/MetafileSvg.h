#pragma once
// Windows metafiles to SVG. The records are read by libwmf's SVG layer (WMF)
// and by libemf2svg (EMF) in the helper program brisvue-metafile
// (framework/metafile/), never in this process: under fuzzing both libraries
// read beside their data or loop for minutes on damaged files. A helper that
// fails, crashes or runs past 10 seconds gives no drawing. The document it
// answers is then cleaned (SvgRaster.h), with libwmf's own faults mended.
// Both give the document and the picture's size in pixels, and raise
// EInvalidGraphic with SMetafileNotDrawn when the bytes are no metafile that
// can be drawn.

#include <cstddef>
#include <cstdint>
#include <string>

// "Die Metadatei kann nicht gezeichnet werden."
extern const char* const SMetafileNotDrawn;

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
// (the extent of what the records draw).
TMetafileSvg WmfToSvg(const std::uint8_t* data, std::size_t size);

// An EMF file. The size comes from the header, checked against the picture
// limits before the helper starts: its frame (in 0.01 mm) at the resolution
// of its reference device (pixels per millimetre). The drawing's own extent
// (the header's bounds) is stretched over it.
TMetafileSvg EmfToSvg(const std::uint8_t* data, std::size_t size);
