#include "framework/vcl/Metafile.h"

#include "framework/vcl/MetafileSvg.h"
#include "framework/vcl/Stream.h"
#include "framework/vcl/SvgRaster.h"

#include <algorithm>
#include <cstdint>
#include <string>

const char* const SFormatNotAvailable = "Das Format %s wird nicht unterstützt.";

namespace {

// Far beyond any metafile we show; libwmf is old and is given nothing larger.
constexpr std::int64_t kMaxMetafileBytes = std::int64_t(64) << 20;

}  // namespace

void TMetafile::LoadFromStream(TStream* stream) {
  const std::int64_t available = stream != nullptr ? stream->GetSize() - stream->GetPosition() : 0;
  if (available <= 0 || available > kMaxMetafileBytes) throw EInvalidGraphic(SMetafileNotDrawn);
  std::string bytes(static_cast<std::size_t>(available), '\0');
  stream->ReadBuffer(bytes.data(), available);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const TMetafileSvg svg = IsEnhancedMetafile(data, bytes.size()) ? EmfToSvg(data, bytes.size())
                                                                  : WmfToSvg(data, bytes.size());
  AssignBmpImage(RenderMetafileSvg(svg.Svg, svg.Width, svg.Height, SMetafileNotDrawn));
}

void TMetafile::SaveToStream(TStream* /*stream*/) {
  std::string text = SFormatNotAvailable;
  text.replace(text.find("%s"), 2, "WMF");
  throw EInvalidGraphic(text);
}
