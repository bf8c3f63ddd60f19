/*
 * Keeps the user's choice of file kinds and turns kinds into a list of masks. GetFileMasks takes
 * the kinds as an argument, not from the Kinds field, but reads the user's own extensions from
 * OwnExtensions and cuts each with LastPos. Saving and loading write and read bare values, so both
 * must keep the same order.
 */
#include "views/settings/FileKindProperties.h"

#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "slideshow/FileFilterTools.h"
#include "slideshow/FileKinds.h"
#include "slideshow/PicSlideShowObject.h"

#include <exception>

const char* const PropertiesFileKindEditorFrameName = "TPropertiesFileKindEditorFrame";

namespace {

// Changes only a to z, so the bytes of umlauts pass through unchanged and the text keeps its
// length.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

int LastPos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  const std::size_t found = text.rfind(sub);
  return found == std::string_view::npos ? 0 : int(found) + 1;
}

int PosFrom(std::string_view sub, std::string_view text, int start) {
  if (start < 1) start = 1;
  if (sub.empty() || std::size_t(start) > text.size()) return 0;
  std::string tail(text.substr(std::size_t(start) - 1));
  // Only the tail is upper-cased, so a sub that holds a letter a to z can never match.
  for (char& c : tail) c = UpperAscii(c);
  const std::size_t found = tail.find(sub);
  if (found == std::string::npos) return 0;
  // For sub "B", text "abc" and start 2 the tail is "BC" and found is 0: 0 + 1 + 2 + 1 gives 4,
  // though the letter stands at position 2.
  return int(found) + 1 + start + 1;
}

void TFileKindProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += PropertiesFileKindEditorFrameName;
}

bool TFileKindProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteBuffer(&Kinds, 1);
    stream->WriteString(OwnExtensions);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TFileKindProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    // Goes straight into the field: if reading the string then fails, the new Kinds stays beside
    // the old OwnExtensions.
    stream->ReadBuffer(&Kinds, 1);
    OwnExtensions = stream->GetString();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<TStringList> TFileKindProperties::GetFileMasks(std::uint8_t kinds) {
  auto masks = std::make_unique<TStringList>();
  if (kinds & fkAllFiles) {
    masks->Add("*.*");
    return masks;
  }
  if (kinds & fkOwnExtensions) {
    std::size_t begin = 0;
    while (begin <= OwnExtensions.size()) {
      std::size_t end = OwnExtensions.find(';', begin);
      if (end == std::string::npos) end = OwnExtensions.size();
      const std::string_view part = std::string_view(OwnExtensions).substr(begin, end - begin);
      const int dot = LastPos(".", part);
      // The dot's 1-based position is also the 0-based index of the character after it: "*.jpg"
      // gives 2 and so "jpg". A part without a dot is taken whole.
      const std::string_view mask = dot > 0 ? part.substr(std::size_t(dot)) : part;
      // An empty mask would name no file; "a;;b" and "*." give none.
      if (!mask.empty()) masks->Add(std::string(mask));
      // Steps over the semicolon; for "*.jpg;*.bmp" (size 11) begin runs 0, 6, 12, and 12 ends the
      // loop.
      begin = end + 1;
    }
  }
  // The picture objects' own list: it holds the movie formats, whose first
  // frames the picture objects show, and leaves out what they cannot open.
  if (kinds & fkPictureFiles) masks->AddStrings(CopyPictureExtensionList().get());
  if (kinds & fkSoundFiles) {
    std::unique_ptr<TStringList> extensions = GetFilterExtensions(GetSoundFileFilter());
    masks->AddStrings(extensions.get());
  }
  return masks;
}

TFileKindProperties* RegisterFileKindProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  if (auto* found = list->FindByClass<TFileKindProperties>()) return found;
  return static_cast<TFileKindProperties*>(list->AddNew(ClassOf<TFileKindProperties>(),
                                                        ClassOf<TFileKindProperties>(),
                                                        LoadResString(SGrundeinstellungen), true));
}
