#include "framework/vcl/MetafileSvg.h"

#include "framework/vcl/Graphic.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/SvgRaster.h"
#include "platform/LittleEndian.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

const char* const SMetafileNotDrawn = "Die Metadatei kann nicht gezeichnet werden.";

namespace {

// The EMF header record's fixed part, up to the reference device's size in
// millimetres.
constexpr std::size_t kEmfHeaderSize = 88;

// One side of the picture in pixels: the frame's extent (0.01 mm) at the
// device's pixels per millimetre.
int EmfPixels(std::int32_t frameFrom, std::int32_t frameTo, std::int32_t devicePixels, std::int32_t deviceMillimetres) {
  if (devicePixels <= 0 || deviceMillimetres <= 0) throw EInvalidGraphic(SMetafileNotDrawn);
  const double extent = std::abs(double(frameTo) - double(frameFrom));
  const double pixels = std::round(extent * devicePixels / (double(deviceMillimetres) * 100.0));
  if (!(pixels >= 1) || pixels > double(kMaxPictureDimension)) throw EInvalidGraphic(SMetafileNotDrawn);
  return static_cast<int>(pixels);
}

// libwmf's SVG layer fills a solid brush half transparent when the
// background mode is transparent (Windows fills it whole whatever the mode),
// writes a polyline (lines only: Windows never fills one) without a fill,
// which SVG fills black (and filling thousands of crossing lines costs the
// renderer minutes), and writes an image's place both in its attributes and
// in a transform, so that the renderer would apply it twice: the attributes
// alone are kept.
void MendWmfSvgElement(const QString& name, QXmlStreamAttributes& attributes) {
  const bool polyline = name == u"polyline";
  bool styled = false;
  for (QXmlStreamAttribute& attribute : attributes) {
    if (attribute.qualifiedName() != u"style") continue;
    styled = true;
    QString style = attribute.value().toString();
    const bool halfFilled = style.contains(u"fill-opacity:0.5");
    if (halfFilled) style.replace(QStringLiteral("fill-opacity:0.5"), QStringLiteral("fill-opacity:1.0"));
    const bool unfilledPolyline = polyline && !style.contains(u"fill:");
    if (unfilledPolyline) style.prepend(QStringLiteral("fill:none; "));
    if (halfFilled || unfilledPolyline) attribute = QXmlStreamAttribute(attribute.qualifiedName().toString(), style);
  }
  if (polyline && !styled) attributes.append(QStringLiteral("style"), QStringLiteral("fill:none"));
  if (name != u"image") return;
  for (qsizetype i = 0; i < attributes.size(); ++i)
    if (attributes[i].qualifiedName() == u"transform") {
      attributes.remove(i);
      break;
    }
}

// The helper's answer: "<width> <height>\n" and the document.
TMetafileSvg ConvertInHelper(const char* kind, const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> answer =
      RunMetafileHelper(kind, std::string(reinterpret_cast<const char*>(data), size));
  if (!answer) throw EInvalidGraphic(SMetafileNotDrawn);
  const std::size_t line = answer->find('\n');
  if (line == std::string::npos || line > 32) throw EInvalidGraphic(SMetafileNotDrawn);
  TMetafileSvg result;
  if (std::sscanf(answer->substr(0, line).c_str(), "%d %d", &result.Width, &result.Height) != 2)
    throw EInvalidGraphic(SMetafileNotDrawn);
  result.Svg = answer->substr(line + 1);
  return result;
}

}  // namespace

bool IsEnhancedMetafile(const std::uint8_t* data, std::size_t size) {
  return size >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
         std::memcmp(data + 40, " EMF", 4) == 0;
}

TMetafileSvg WmfToSvg(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw EInvalidGraphic(SMetafileNotDrawn);
  TMetafileSvg result = ConvertInHelper("wmf", data, size);
  if (result.Width < 1 || result.Height < 1 || !PictureSizeAllowed(result.Width, result.Height))
    throw EInvalidGraphic(SMetafileNotDrawn);
  result.Svg = CleanMetafileSvg(result.Svg, &MendWmfSvgElement, SMetafileNotDrawn);
  return result;
}

TMetafileSvg EmfToSvg(const std::uint8_t* data, std::size_t size) {
  if (!IsEnhancedMetafile(data, size) || size < kEmfHeaderSize) throw EInvalidGraphic(SMetafileNotDrawn);
  const std::uint32_t headerSize = ReadLE<std::uint32_t>(data + 4);
  if (headerSize < kEmfHeaderSize || headerSize > size) throw EInvalidGraphic(SMetafileNotDrawn);
  const int width = EmfPixels(ReadLE<std::int32_t>(data + 24), ReadLE<std::int32_t>(data + 32),
                              ReadLE<std::int32_t>(data + 72), ReadLE<std::int32_t>(data + 80));
  const int height = EmfPixels(ReadLE<std::int32_t>(data + 28), ReadLE<std::int32_t>(data + 36),
                               ReadLE<std::int32_t>(data + 76), ReadLE<std::int32_t>(data + 84));
  if (!PictureSizeAllowed(width, height)) throw EInvalidGraphic(SMetafileNotDrawn);
  TMetafileSvg result = ConvertInHelper("emf", data, size);
  result.Width = width;
  result.Height = height;
  result.Svg = CleanMetafileSvg(result.Svg, nullptr, SMetafileNotDrawn);
  return result;
}
