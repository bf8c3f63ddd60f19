/*
 * Saves and loads the navigation bar settings as one sub-chunk behind the base class's data. The
 * values carry no names, so both methods must keep the same order and types.
 */
#include "slideshow/StandardSlideShowPlayerProperties.h"

#include "framework/OrvStream.h"

#include <exception>

bool TStandardSlideShowPlayerProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteByte(NavigationMode);
    stream->WriteBoolean(BarOverPicture);
    stream->WriteBoolean(ShowBarInMode3);
    stream->WriteByte(Buttons);
    stream->WriteBoolean(ClickNavigation);
    stream->WriteBoolean(StartPaused);
    // Not a field of this class but an inherited one.
    stream->WriteBoolean(InitialDueOnly);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TStandardSlideShowPlayerProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    // Values go straight into the fields, so an error midway returns false but leaves those
    // already read changed.
    NavigationMode = stream->GetByte();
    BarOverPicture = stream->GetBoolean();
    ShowBarInMode3 = stream->GetBoolean();
    Buttons = stream->GetByte();
    ClickNavigation = stream->GetBoolean();
    StartPaused = stream->GetBoolean();
    InitialDueOnly = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
