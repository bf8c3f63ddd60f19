/*
 * Moves the folder slideshow's settings to and from the settings stream and puts their single
 * instance into the program-wide list. Saving and loading both let the base class go first and
 * then handle one sub-chunk, whose four values must be read in the order they were written. A
 * std::exception raised on the way ends as the answer false. RegisterMontraProperties may be
 * called again: it answers the instance already listed, or null while there is no list.
 */
#include "views/settings/MontraProperties.h"

#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"

#include <exception>

const char* const PropertiesMontraEditorFrameName = "TPropertiesMontraEditorFrame";

void TMontraProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += PropertiesMontraEditorFrameName;
}

bool TMontraProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Interval);
    stream->WriteBoolean(StartPaused);
    stream->WriteBoolean(UseTransitions);
    stream->WriteBoolean(ShowFileNames);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMontraProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    // The fields are set straight from the stream, so a failure at the second value leaves the new
    // Interval beside the old flags.
    Interval = stream->GetInteger();
    StartPaused = stream->GetBoolean();
    UseTransitions = stream->GetBoolean();
    ShowFileNames = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TMontraProperties* RegisterMontraProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  if (auto* found = list->FindByClass<TMontraProperties>()) return found;
  return static_cast<TMontraProperties*>(list->AddNew(ClassOf<TMontraProperties>(), ClassOf<TMontraProperties>(),
                                                      LoadResString(SGrundeinstellungen), true));
}
