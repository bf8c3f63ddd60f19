/*
 * Gives the repository view's thumbnail settings their own editor page and their single entry in
 * the program-wide list, reusing an entry already there.
 */
#include "views/settings/RepositoryThumbnailProperties.h"

#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"

const char* const RepositoryThumbnailPropertyEditorFrameName = "TRepositoryThumbnailPropertyEditorFrame";

void TRepositoryThumbnailProperties::GetEditorFrameClassNames(std::string& names) {
  // Assigns instead of appending and leaves the base uncalled, so the inherited page names do not
  // appear.
  names = RepositoryThumbnailPropertyEditorFrameName;
}

TRepositoryThumbnailProperties* RegisterRepositoryThumbnailProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  if (auto* found = list->FindByClass<TRepositoryThumbnailProperties>()) return found;
  return static_cast<TRepositoryThumbnailProperties*>(
      list->AddNew(ClassOf<TRepositoryThumbnailProperties>(), ClassOf<TRepositoryThumbnailProperties>(),
                   LoadResString(SGrundeinstellungen), true));
}
