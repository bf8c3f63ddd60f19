/*
 * Saves and restores four texts and an owned block of bytes behind the base class's own data.
 * Loading takes the fields in exactly the order saving wrote them, so a change to one method needs
 * the same change in the other. Both report a std::exception as False.
 */
#include "slideshow/SlideShowInfoProperties.h"

#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"

#include <vector>

const char* const SlideShowPropertiesSlideShowInfoFrameName = "TSlideShowPropertiesSlideShowInfoFrame";

TSlideShowInfoProperties::~TSlideShowInfoProperties() = default;

void TSlideShowInfoProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  // The names share one string separated by CR LF; an empty string gets no separator, which would
  // add a blank first entry.
  if (!names.empty()) names += "\r\n";
  names += SlideShowPropertiesSlideShowInfoFrameName;
}

void TSlideShowInfoProperties::SetInfoData(TStream* stream) {
  if (stream == FInfoData.get()) return;
  FInfoData.reset(stream);
}

bool TSlideShowInfoProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->WriteString(InfoText0);
    stream->WriteString(InfoText1);
    stream->WriteString(InfoText2);
    stream->WriteString(InfoText3);
    // Opened even without data, because loading expects a sub-chunk after the fourth text.
    stream->BeginWriteSubChunk();
    if (FInfoData) {
      // The whole data, wherever its position stands; the position stays.
      const std::int64_t position = FInfoData->GetPosition();
      const std::int64_t size = FInfoData->GetSize();
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
      FInfoData->Seek(0, soBeginning);
      if (size > 0) FInfoData->ReadBuffer(bytes.data(), size);
      FInfoData->Seek(position, soBeginning);
      if (size > 0) stream->WriteBuffer(bytes.data(), size);
    }
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowInfoProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    InfoText0 = stream->GetString();
    InfoText1 = stream->GetString();
    InfoText2 = stream->GetString();
    InfoText3 = stream->GetString();
    // The sub-chunk's length was checked against the enclosing block.
    const std::int32_t length = stream->BeginReadSubChunk();
    if (length > 0) {
      // The local owner frees the new stream if ReadBuffer throws. Ownership passes to SetInfoData
      // only after the bytes are in, so a failed read leaves the previous block in place.
      TOwnedObject<TMemoryStream> data(NewObject<TMemoryStream>());
      data->SetSize(length);
      stream->ReadBuffer(data->Memory(), length);
      data->Seek(0, soBeginning);
      SetInfoData(data.release());
    } else {
      SetInfoData(nullptr);
    }
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
