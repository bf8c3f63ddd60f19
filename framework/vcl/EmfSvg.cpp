// EMF files through libemf2svg.
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MetafileSvg.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/SvgRaster.h"
#include "platform/LittleEndian.h"

#include <emf2svg.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The header record's fixed part, up to the reference device's size in
// millimetres.
constexpr std::size_t kEmfHeaderSize = 88;

struct TEmfFreeDeleter {
  void operator()(char* memory) const { std::free(memory); }
};

// One side of the picture in pixels: the frame's extent (0.01 mm) at the
// device's pixels per millimetre.
int EmfPixels(std::int32_t frameFrom, std::int32_t frameTo, std::int32_t devicePixels, std::int32_t deviceMillimetres) {
  if (devicePixels <= 0 || deviceMillimetres <= 0) throw EInvalidGraphic(SMetafileNotDrawn);
  const double extent = std::abs(double(frameTo) - double(frameFrom));
  const double pixels = std::round(extent * devicePixels / (double(deviceMillimetres) * 100.0));
  if (!(pixels >= 1) || pixels > double(kMaxPictureDimension)) throw EInvalidGraphic(SMetafileNotDrawn);
  return static_cast<int>(pixels);
}

}  // namespace

TMetafileSvg EmfToSvg(const std::uint8_t* data, std::size_t size) {
  if (!IsEnhancedMetafile(data, size) || size < kEmfHeaderSize) throw EInvalidGraphic(SMetafileNotDrawn);
  const std::uint32_t headerSize = ReadLE<std::uint32_t>(data + 4);
  if (headerSize < kEmfHeaderSize || headerSize > size) throw EInvalidGraphic(SMetafileNotDrawn);
  TMetafileSvg result;
  result.Width = EmfPixels(ReadLE<std::int32_t>(data + 24), ReadLE<std::int32_t>(data + 32),
                           ReadLE<std::int32_t>(data + 72), ReadLE<std::int32_t>(data + 80));
  result.Height = EmfPixels(ReadLE<std::int32_t>(data + 28), ReadLE<std::int32_t>(data + 36),
                            ReadLE<std::int32_t>(data + 76), ReadLE<std::int32_t>(data + 84));
  if (!PictureSizeAllowed(result.Width, result.Height)) throw EInvalidGraphic(SMetafileNotDrawn);

  // The library takes a writable buffer; it gets a copy.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  generatorOptions options{};
  options.nameSpace = nullptr;
  options.verbose = false;
  options.emfplus = false;
  options.svgDelimiter = true;
  options.imgWidth = 0;  // the drawing's own extent; the renderer stretches it
  options.imgHeight = 0;
  char* svg = nullptr;
  std::size_t length = 0;
  int converted;
  {
    std::lock_guard<std::mutex> lock(MetafileLibraryLock());
    converted = emf2svg(bytes.data(), bytes.size(), &svg, &length, &options);
  }
  std::unique_ptr<char, TEmfFreeDeleter> owned(svg);
  if (!converted || svg == nullptr) throw EInvalidGraphic(SMetafileNotDrawn);
  result.Svg = CleanMetafileSvg(std::string(svg, length), nullptr, SMetafileNotDrawn);
  return result;
}
