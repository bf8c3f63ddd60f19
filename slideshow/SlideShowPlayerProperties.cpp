/*
 * Stores the player settings as one sub-chunk behind the base class's data and reads them back.
 * The values carry no names or tags, so both methods must go through the fields in the same order
 * and with the same types; a change to one needs the same change to the other. Standard exceptions
 * from the stream end here and become False.
 */
#include "slideshow/SlideShowPlayerProperties.h"

#include "framework/OrvStream.h"

#include <exception>

bool TSlideShowPlayerProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteInteger(LookAheadTime);
    stream->WriteBoolean(InitialDueOnly);
    stream->WriteInteger(DisplayWidth);
    stream->WriteInteger(DisplayHeight);
    stream->WriteInteger(WindowWidth);
    stream->WriteInteger(WindowHeight);
    stream->WriteBoolean(FullScreen);
    stream->WriteBoolean(ChangeDisplayMode);
    stream->WriteBoolean(ReservedFlag);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Each field is set as soon as it is read. After a failure midway the earlier fields hold the new
// values and the later ones their former values.
bool TSlideShowPlayerProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    LookAheadTime = stream->GetInteger();
    InitialDueOnly = stream->GetBoolean();
    DisplayWidth = stream->GetInteger();
    DisplayHeight = stream->GetInteger();
    WindowWidth = stream->GetInteger();
    WindowHeight = stream->GetInteger();
    FullScreen = stream->GetBoolean();
    ChangeDisplayMode = stream->GetBoolean();
    ReservedFlag = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
