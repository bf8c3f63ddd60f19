/*
 * Stores and restores the settings as one sub-chunk behind the base's own data, and names the
 * frame that edits them. Saving and loading share one fixed order of fields, so a change to one
 * needs the same change in the other. A std::exception raised on the way becomes a false return.
 */
#include "views/preview/SlideShowPreviewWindowProperties.h"

#include "framework/OrvStream.h"

#include <exception>

const char* const SlideShowPreviewWindowViewPropertyEditorFrameName =
    "TSlideShowPreviewWindowViewPropertyEditorFrame";

void TSlideShowPreviewWindowProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  // CR LF goes only between names: when the base gives none, the text starts with this frame's
  // name and has no empty first line.
  if (!names.empty()) names += "\r\n";
  names += SlideShowPreviewWindowViewPropertyEditorFrameName;
}

bool TSlideShowPreviewWindowProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(ShowRaster);
    stream->WriteInteger(RasterDivisions);
    stream->WriteExtended(RasterSnap);
    stream->WriteInteger(ObjectLimit);
    stream->WriteBoolean(PreviewOption);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowPreviewWindowProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    const bool showRaster = stream->GetBoolean();
    const std::int32_t rasterDivisions = stream->GetInteger();
    const long double rasterSnap = stream->GetExtended();
    const std::int32_t objectLimit = stream->GetInteger();
    const bool previewOption = stream->GetBoolean();
    stream->EndReadSubChunk();
    ShowRaster = showRaster;
    RasterDivisions = rasterDivisions;
    RasterSnap = rasterSnap;
    ObjectLimit = objectLimit;
    PreviewOption = previewOption;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
