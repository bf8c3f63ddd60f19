/*
 * Keeps two ways of giving a thumbnail size, Width with Height or the single Size, and lets Expert
 * choose between them whenever the size is asked for. Saving and loading handle the base class's
 * data first, then Width and Height, then one sub-chunk with the JPEG saver's options and the
 * remaining fields, so both methods must keep the same field order. The constructor creates the
 * saver whose options both of them pass on.
 */
#include "slideshow/ThumbnailProperties.h"

#include "framework/OrvStream.h"

const char* const ThumbnailPropertyEditorFrameName = "TThumbnailPropertyEditorFrame";

TThumbnailProperties::TThumbnailProperties() : FJpegSaver(NewObject<TPicFormatSaveJPEGPlugin>()) {
  FJpegSaver->SetQuality(ThumbnailJpegQuality);
}

TThumbnailProperties::~TThumbnailProperties() = default;

void TThumbnailProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += ThumbnailPropertyEditorFrameName;
}

bool TThumbnailProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->WriteInteger(Width);
    stream->WriteInteger(Height);
    stream->BeginWriteSubChunk();
    stream->WriteString(FJpegSaver->ClassName());
    if (!FJpegSaver->SaveOptions(stream)) return false;
    stream->WriteInteger(Size);
    stream->WriteInteger(RatioX);
    stream->WriteInteger(RatioY);
    stream->WriteBoolean(KeepRatio);
    stream->WriteBoolean(Expert);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TThumbnailProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    Width = stream->GetInteger();
    Height = stream->GetInteger();
    const std::int32_t length = stream->BeginReadSubChunk();
    const std::int64_t start = stream->GetPosition();
    stream->GetString();  // the saver's class: this object's own saver reads the data
    // The saver is told only the bytes left in the sub-chunk: with a length of 200 and a class
    // name record of 30 bytes it gets 170.
    if (!FJpegSaver->LoadOptions(stream, length - (stream->GetPosition() - start))) return false;
    if (!stream->EndOfSubChunk()) {
      Size = stream->GetInteger();
      RatioX = stream->GetInteger();
      RatioY = stream->GetInteger();
      KeepRatio = stream->GetBoolean();
      Expert = stream->GetBoolean();
    }
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::int32_t TThumbnailProperties::GetThumbnailWidth() const { return Expert ? Width : Size; }

// A Size of 120 gives 90 and 50 gives 37, the fraction dropped. Size * 3 alone would pass the
// int32 limit from 715827883 on.
std::int32_t TThumbnailProperties::GetThumbnailHeight() const {
  // In 64 bits: a size read from a file may be near the int32 limit.
  return Expert ? Height : static_cast<std::int32_t>(static_cast<std::int64_t>(Size) * 3 / 4);
}
