/*
 * Holds the language setting in one instance that this unit creates, lends to the program-wide
 * list and frees itself. Initialization registers the class, creates the instance and puts it into
 * the list, at once or through the after-initialization list. Finalization undoes this in reverse,
 * so the list is not left with a pointer to a freed object.
 */
#include "views/settings/LanguagePropertiesUnit.h"

#include "framework/AfterInitializationInt.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/SetApplication.h"
#include "framework/vcl/ClassRegistry.h"

#include <exception>

const char* const LanguagePropertyEditorFrameName = "TLanguagePropertyEditorFrame";

namespace {

TLanguageProperties* languageProperties = nullptr;

bool OffersLanguagePage() {
  IPtr<ILanguageAccess> access = GetLanguageAccess();
  if (!access || !access->HasSeveralLanguages()) return false;
  // Language information that is not set, or comes back empty, does not hide the page; only an
  // explicit refusal does.
  if (IsLanguageInfoAssigned())
    if (IPtr<ILanguageInfo> info = GetLanguageInfo(); info && !info->UseLanguages()) return false;
  return true;
}

}  // namespace

void TLanguageProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!OffersLanguagePage()) return;
  if (!names.empty()) names += "\r\n";
  names += LanguagePropertyEditorFrameName;
}

bool TLanguageProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    // Splits the id by shifts, lowest byte first, so the stored form does not depend on the
    // machine's byte order: 1031 (0x0407) becomes 7, 4, 0, 0. Loading joins the bytes the same
    // way.
    const std::uint8_t bytes[4] = {std::uint8_t(LanguageId), std::uint8_t(LanguageId >> 8),
                                   std::uint8_t(LanguageId >> 16), std::uint8_t(LanguageId >> 24)};
    stream->WriteBuffer(bytes, 4);
    stream->WriteBoolean(ShowLanguageDialog);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TLanguageProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    std::uint8_t bytes[4];
    stream->ReadBuffer(bytes, 4);
    LanguageId = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                 std::uint32_t(bytes[3]) << 24;
    ShowLanguageDialog = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TLanguageProperties::Apply() {
  if (IPtr<ILanguageAccess> access = GetLanguageAccess()) access->SwitchLanguage(std::int32_t(LanguageId));
}

TLanguageProperties* GetLanguageProperties() { return languageProperties; }

void RegisterLanguageProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  // This also runs as a deferred callback, so both the list and the instance are tested again
  // here.
  if (list == nullptr || languageProperties == nullptr) return;
  // An entry of this class that is already there stays, even if it holds another instance.
  if (list->FindByClass(ClassOf<TLanguageProperties>()) == nullptr)
    list->AddProperties(ClassOf<TLanguageProperties>(), languageProperties,
                        LoadResString(SGrundeinstellungen), false);
}

void InitializeLanguageProperties() {
  RegisterClass(ClassOf<TLanguageProperties>());
  // A repeated call keeps the existing instance, since others may hold the pointer from
  // GetLanguageProperties.
  if (languageProperties != nullptr) return;
  languageProperties = NewObject<TLanguageProperties>();
  if (ModuleProgramProperties() != nullptr)
    RegisterLanguageProperties();
  else
    GetAfterInitialization()->Add(&RegisterLanguageProperties);
}

void FinalizeLanguageProperties() {
  if (languageProperties != nullptr) {
    if (TProgramProperties* list = ModuleProgramProperties()) {
      TPropertiesListItem* item = list->FindItemByClass(ClassOf<TLanguageProperties>());
      // The entry found by class may hold another instance; only the unit's own is taken out, and
      // this has to happen before it is freed.
      if (item != nullptr && item->Properties == languageProperties) list->RemoveProperties(languageProperties);
    }
    languageProperties->Free();
    languageProperties = nullptr;
  }
  UnRegisterClass(ClassOf<TLanguageProperties>());
}
