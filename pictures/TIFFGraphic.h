#pragma once
// The TIFF reader and the TIFF preview of Encapsulated PostScript files.
//
// libtiff does all the decoding (every compression it was built with,
// predictors, byte order, strips and tiles, colour spaces); it reads the file
// from memory through a handle of its own, with its own error and warning
// handlers and a cap on what it may allocate, so readers on several threads
// never share library state. An error libtiff reports is recorded by the
// handle and raised as EInvalidGraphic with libtiff's text once the library
// call has returned: no exception ever passes through libtiff's C frames.
//
// Grey and palette files of one sample of 1, 2, 4, 8 or 16 bits are read
// strip by strip or tile by tile into a 1-, 4- or 8-bit palette bitmap (2
// bits are widened to 4, 16 reduced to 8); every other file is read through
// libtiff's RGBA reading into a 32-bit bitmap with straight alpha.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>

// The image's format name in the readers' messages.
inline constexpr const char* STIFFFormatName = "TIF/TIFF";
inline constexpr const char* SEPSFormatName = "EPS";

// The picture-format list's descriptions.
inline constexpr TResourceString STIFFImages{"TIFFGraphic.STIFFImages", "Tagged image file format"};
inline constexpr TResourceString SPCTIFImages{"TIFFGraphic.SPCTIFImages", "PC TIF Bilder"};
inline constexpr TResourceString SMacTIFFImages{"TIFFGraphic.SMacTIFFImages", "Macintosh TIFF Bilder"};
inline constexpr TResourceString SEPSImages{"TIFFGraphic.SEPSImages", "Encapsulated Postscript Bilder"};

// The most libtiff may allocate at once for one file, and the largest strip
// or tile the reader decodes at once: a forged directory claiming huge
// strips fails instead of reserving gigabytes.
inline constexpr std::int64_t kMaxTIFFAllocation = std::int64_t(256) << 20;

class TTIFFGraphic : public TGraphicExGraphic {
  BV_CLASS(TTIFFGraphic, TGraphicExGraphic)
public:
  // "II" or "MM", version 42 in that byte order, and a first directory that
  // starts inside the data.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The properties of image imageIndex (a page; 0 is the first). False when
  // libtiff cannot open the data or the file has no such image; an error
  // libtiff reports for an image it found raises EInvalidGraphic.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

protected:
  // The TIFF reading itself, for readers of files that carry a TIFF inside.
  bool ReadTIFFInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex);
  void LoadTIFFImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex);
};

// An EPS file with a binary header: C5 D0 D3 C6, the offset and length of
// the PostScript part, of a metafile preview, and at bytes 20 and 24 the
// offset and length of a TIFF preview, which is what this class shows. A
// file without a TIFF preview is not shown.
class TEPSGraphic : public TTIFFGraphic {
  BV_CLASS(TEPSGraphic, TTIFFGraphic)
public:
  // Longer than the 30-byte header, the magic, a TIFF preview after the
  // header with a length above 0.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The TIFF preview's properties (image 0); false for a file that is not an
  // EPS file with a TIFF preview inside its data.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // The TIFF preview. A file without the magic or the preview raises the
  // invalid-format message with "EPS"; a preview that reaches past the end
  // of the data raises "Stream Lesefehler in EPS Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
