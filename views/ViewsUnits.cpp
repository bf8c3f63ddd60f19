#include "views/ViewsUnits.h"
#include "playback/SlideShowObjectPreviewEditors.h"
#include "playback/SlideShowPreviewWindowView.h"
#include "playback/PreviewEditorDummyFormUnit.h"
#include "playback/PreviewEditorManualTypeInForm.h"

#include "framework/vcl/ClassRegistry.h"
#include "views/BrowserThumbnailPropertyEditorFrameUnit.h"
#include "views/CDWizardUnit.h"
#include "views/CommonOutputWizardPluginFoldersImp.h"
#include "views/DontShowAgainDialogPropertyEditorFrameUnit.h"
#include "views/ExplorerViewUnit.h"
#include "views/ExternalPluginPropertiesEditorFrameUnit.h"
#include "views/FileActions.h"
#include "views/FileKindProperties.h"
#include "views/FileInfoViewUnit.h"
#include "views/IKeywordsViewUnit.h"
#include "views/IMetaDataViewUnit.h"
#include "views/ITextViewUnit.h"
#include "slideshow/SlideShowObject.h"
#include "views/AutoUpdatePropertiesEditorFrameUnit.h"
#include "views/BrisvueRegistrationUpdate.h"
#include "views/InternetTools.h"
#include "views/VantoraRegistrationUpdate.h"
#include "views/GenerateTranslationFile.h"
#include "views/FileTreePreviewFormUnit.h"
#include "views/JoinViewUnit.h"
#include "views/LanguagePropertiesUnit.h"
#include "views/LanguagePropertyEditorFrameUnit.h"
#include "views/MainPropertiesUnit.h"
#include "views/MontraProperties.h"
#include "views/MoviePlayerControlImp.h"
#include "views/PageControlJoinViewUnit.h"
#include "views/ProgramOptions.h"
#include "views/PropertiesFileKindFrameUnit.h"
#include "views/PropertiesMontraEditorFrameUnit.h"
#include "views/PropertiesRecentDirEditorFrameUnit.h"
#include "views/PropertiesThumbnailCachingEditorFrameUnit.h"
#include "views/RecentDirProperties.h"
#include "views/RepositoryThumbnailProperties.h"
#include "views/RepositoryThumbnailPropertyEditorFrameUnit.h"
#include "views/RepositoryViewUnit.h"
#include "views/SearchPropertiesUnit.h"
#include "views/SimpleSearchUnit.h"
#include "views/SearchResultsViewUnit.h"
#include "views/SlideShowPropertiesCustomThumbnailFrameUnit.h"
#include "views/SlideShowTreeControlNodeInfo.h"
#include "views/SoundSystemProperties.h"
#include "views/SoundSystemPropertyEditorFrameUnit.h"
#include "views/ThumbnailCachingProperties.h"
#include "views/Wallpaper.h"

#include <vector>

namespace {

// The settings classes the browser application and the cache unit add to
// the program-wide list themselves, registered by name from the start.
std::vector<const TClass*> LaterSettingsClasses() {
  return {ClassOf<TFileKindProperties>(), ClassOf<TThumbnailCachingProperties>(), ClassOf<TRecentDirProperties>(),
          ClassOf<TMontraProperties>(), ClassOf<TRepositoryThumbnailProperties>()};
}

}  // namespace

void InitializeViews() {
  InitializeMainProperties();
  InitializeSoundSystemProperties();
  InitializeWallpaper();
  InitializeCDWizard();
  InitializeLanguageProperties();
  InitializeLanguagePropertyEditorFrame();
  for (const TClass* cls : LaterSettingsClasses()) RegisterClass(cls);
  InitializeJoinViewUnit();
  InitializePageControlJoinViewUnit();
  InitializeSlideShowTreeControlNodeInfo();
  InitializeCommonOutputWizardPluginFolders();
  InitializeSoundSystemPropertyEditorFrame();
  InitializePropertiesFileKindFrame();
  InitializePropertiesRecentDirEditorFrame();
  InitializePropertiesThumbnailCachingEditorFrame();
  InitializePropertiesMontraEditorFrame();
  InitializeSlideShowPropertiesCustomThumbnailFrame();
  InitializeRepositoryThumbnailPropertyEditorFrame();
  InitializeBrowserThumbnailPropertyEditorFrame();
  InitializeDontShowAgainDialogPropertyEditorFrame();
  InitializeExternalPluginPropertiesEditorFrame();
  InitializeGenerateTranslationFile();
  InitializeInternetTools();
  InitializeVantoraRegistrationUpdate();
  InitializeAutoUpdatePropertiesEditorFrame();
  InitializeBrisvueRegistrationUpdate();
  InitializeProgramOptions();
  InitializeMoviePlayerControl();
  InitializeFileTreePreviewForm();
  InitializeFileActions();
  InitializeSlideShowObjectPreviewEditors();
  InitializeSlideShowPreviewWindowView();
  InitializePreviewEditorDummyFormUnit();
  InitializePreviewEditorManualTypeInForm();
  // The information views, and the tool-box names the preview view's hints list.
  InitializeITextViewUnit();
  InitializeIKeywordsViewUnit();
  InitializeIMetaDataViewUnit();
  InitializeFileInfoViewUnit();
  InitializeSearchResultsViewUnit();
  PreviewWindowHooks().GetObjectPluginNames = [](const TGUID& iid, const std::string& separator,
                                                 const std::string& quote, const TGUID* excluded) {
    return excluded ? GetObjectPluginNamesExcept(iid, *excluded, separator, quote)
                    : GetObjectPluginNames(iid, separator, quote);
  };
  // The folder tree and the repository.
  InitializeExplorerViewUnit();
  InitializeRepositoryViewUnit();
  // The storyboard's search.
  InitializeSearchProperties();
  InitializeSimpleSearchUnit();
}

void FinalizeViews() {
  FinalizeSimpleSearchUnit();
  FinalizeSearchProperties();
  FinalizeRepositoryViewUnit();
  FinalizeExplorerViewUnit();
  PreviewWindowHooks().GetObjectPluginNames = nullptr;
  FinalizeSearchResultsViewUnit();
  FinalizeFileInfoViewUnit();
  FinalizeIMetaDataViewUnit();
  FinalizeIKeywordsViewUnit();
  FinalizeITextViewUnit();
  FinalizePreviewEditorManualTypeInForm();
  FinalizePreviewEditorDummyFormUnit();
  FinalizeSlideShowPreviewWindowView();
  FinalizeSlideShowObjectPreviewEditors();
  FinalizeFileActions();
  FinalizeFileTreePreviewForm();
  FinalizeMoviePlayerControl();
  FinalizeProgramOptions();
  FinalizeBrisvueRegistrationUpdate();
  FinalizeAutoUpdatePropertiesEditorFrame();
  FinalizeVantoraRegistrationUpdate();
  FinalizeInternetTools();
  FinalizeGenerateTranslationFile();
  FinalizeExternalPluginPropertiesEditorFrame();
  FinalizeDontShowAgainDialogPropertyEditorFrame();
  FinalizeBrowserThumbnailPropertyEditorFrame();
  FinalizeRepositoryThumbnailPropertyEditorFrame();
  FinalizeSlideShowPropertiesCustomThumbnailFrame();
  FinalizePropertiesMontraEditorFrame();
  FinalizePropertiesThumbnailCachingEditorFrame();
  FinalizePropertiesRecentDirEditorFrame();
  FinalizePropertiesFileKindFrame();
  FinalizeSoundSystemPropertyEditorFrame();
  FinalizeSlideShowTreeControlNodeInfo();
  FinalizePageControlJoinViewUnit();
  FinalizeJoinViewUnit();
  for (const TClass* cls : LaterSettingsClasses()) UnRegisterClass(cls);
  FinalizeLanguagePropertyEditorFrame();
  FinalizeLanguageProperties();
  FinalizeCDWizard();
  FinalizeWallpaper();
  FinalizeSoundSystemProperties();
  FinalizeMainProperties();
}
