/*
 * Keeps a logo's settings in a stream and answers which file they refer to. The name is held as
 * stored and resolved through Document on each request, so the answer follows the document.
 * Replacing a name accepts either form.
 */
#include "slideshow/SlideShowLogoProperties.h"

#include "framework/OrvStream.h"
#include "framework/StringListImp.h"
#include "slideshow/SlideShow.h"

const char* const SlideShowPropertiesSlideShowLogoFrameName = "TSlideShowPropertiesSlideShowLogoFrame";

namespace {
// A list with the name, empty for the empty name.
IPtr<IStringList> ListOf(const std::string& name) {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  if (!name.empty()) names->Add(name);
  return names;
}
}  // namespace

void TSlideShowLogoProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += SlideShowPropertiesSlideShowLogoFrameName;
}

bool TSlideShowLogoProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->WriteByte(LogoKind);
    stream->WriteString(LogoFileName);
    stream->WriteInteger(LogoDuration);
    stream->WriteBoolean(LogoFlag1);
    stream->WriteBoolean(LogoFlag2);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowLogoProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    // Fields are assigned as they are read, so a failure halfway leaves the earlier ones changed.
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    LogoKind = stream->GetByte();
    LogoFileName = stream->GetString();
    LogoDuration = stream->GetInteger();
    LogoFlag1 = stream->GetBoolean();
    LogoFlag2 = stream->GetBoolean();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TSlideShowLogoProperties::GetFileName() {
  if (LogoFileName.empty()) return std::string();
  // Without a document the stored name is returned unresolved.
  return Document ? Document->ResolveFileName(LogoFileName) : LogoFileName;
}

IPtr<IStringList> TSlideShowLogoProperties::GetFileNames() { return ListOf(GetFileName()); }

IPtr<IStringList> TSlideShowLogoProperties::GetStoredFileNames() {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  // Added even when empty, so this list has one entry where GetFileNames may have none.
  names->Add(LogoFileName);
  return names;
}

void TSlideShowLogoProperties::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // If "logo.png" resolves to "C:\show\logo.png", either spelling matches. The comparison is
  // exact, including case, and newName is stored as given.
  if (oldName == LogoFileName || oldName == GetFileName()) LogoFileName = newName;
}
