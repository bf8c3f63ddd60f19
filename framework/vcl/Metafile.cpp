#include "framework/vcl/Metafile.h"

#include "framework/RectTools.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/MetafileSvg.h"
#include "framework/vcl/Stream.h"
#include "framework/vcl/SvgRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

const char* const SFormatNotAvailable = "Das Format %s wird nicht unterstützt.";

namespace {

// Far beyond any metafile we show; libwmf is old and is given nothing larger.
constexpr std::int64_t kMaxMetafileBytes = std::int64_t(64) << 20;

}  // namespace

void MetafileDrawingSize(int width, int height, int boxWidth, int boxHeight, int& drawnWidth, int& drawnHeight) {
  std::int64_t w = std::max(width, 1), h = std::max(height, 1);
  if (boxWidth > 0 && boxHeight > 0 && (w > boxWidth || h > boxHeight)) {
    // As the thumbnail fits the picture, so that it is not resampled again.
    TRect fitted;
    FitRectInto(Rect(0, 0, static_cast<int>(w), static_cast<int>(h)), Rect(0, 0, boxWidth, boxHeight), false, fitted);
    w = fitted.Width();
    h = fitted.Height();
  }
  if (w * h > kMaxMetafilePixels) {
    const double scale = std::sqrt(double(kMaxMetafilePixels) / (double(w) * double(h)));
    w = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(w * scale)));
    h = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(h * scale)));
  }
  drawnWidth = static_cast<int>(w);
  drawnHeight = static_cast<int>(h);
}

void TMetafile::LoadFromStream(TStream* stream) { LoadFromStreamScaled(stream, 0, 0); }

void TMetafile::LoadFromStreamScaled(TStream* stream, int width, int height) {
  const std::int64_t available = stream != nullptr ? stream->GetSize() - stream->GetPosition() : 0;
  if (available <= 0 || available > kMaxMetafileBytes) throw EInvalidGraphic(SMetafileNotDrawn);
  std::string bytes(static_cast<std::size_t>(available), '\0');
  stream->ReadBuffer(bytes.data(), available);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const TMetafileSvg svg = IsEnhancedMetafile(data, bytes.size()) ? EmfToSvg(data, bytes.size())
                                                                  : WmfToSvg(data, bytes.size());
  int drawnWidth = 0, drawnHeight = 0;
  MetafileDrawingSize(svg.Width, svg.Height, width, height, drawnWidth, drawnHeight);
  AssignBmpImage(RenderMetafileSvg(svg.Svg, drawnWidth, drawnHeight, SMetafileNotDrawn));
}

void TMetafile::LoadFromFileScaled(const std::string& fileName, int width, int height) {
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyNone | fmRegularFileOnly));
  LoadFromStreamScaled(file.get(), width, height);
}

void TMetafile::SaveToStream(TStream* /*stream*/) {
  std::string text = SFormatNotAvailable;
  text.replace(text.find("%s"), 2, "WMF");
  throw EInvalidGraphic(text);
}
