/*
 * Starts and stops the views' units. InitializeViews calls their set-up functions one by one,
 * beginning with settings and ending with the search. FinalizeViews first ends the picture loads
 * still running, then calls the teardown functions in the opposite order, so that a unit goes
 * while those started before it are still up. The classes in LaterSettingsClasses have no set-up
 * function called here; a loop over the same list registers them and another unregisters them.
 */
#include "views/ViewsUnits.h"
#include "playback/designer/PreviewEditorDummyFormUnit.h"
#include "playback/designer/PreviewEditorManualTypeInForm.h"
#include "playback/designer/SlideShowObjectPreviewEditors.h"
#include "playback/designer/SlideShowPreviewWindowView.h"

#include "framework/vcl/ClassRegistry.h"
#include "slideshow/SlideShowObject.h"
#include "views/desktop/FileActions.h"
#include "views/desktop/Wallpaper.h"
#include "views/docking/JoinViewUnit.h"
#include "views/docking/PageControlJoinViewUnit.h"
#include "views/info/ExplorerViewUnit.h"
#include "views/info/FileInfoViewUnit.h"
#include "views/info/IKeywordsViewUnit.h"
#include "views/info/IMetaDataViewUnit.h"
#include "views/info/ITextViewUnit.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/info/SlideShowTreeControlNodeInfo.h"
#include "views/options/BrowserThumbnailPropertyEditorFrameUnit.h"
#include "views/options/DontShowAgainDialogPropertyEditorFrameUnit.h"
#include "views/options/LanguagePropertyEditorFrameUnit.h"
#include "views/options/ProgramOptions.h"
#include "views/options/PropertiesFileKindFrameUnit.h"
#include "views/options/PropertiesMontraEditorFrameUnit.h"
#include "views/options/PropertiesRecentDirEditorFrameUnit.h"
#include "views/options/PropertiesThumbnailCachingEditorFrameUnit.h"
#include "views/options/RepositoryThumbnailPropertyEditorFrameUnit.h"
#include "views/options/SlideShowPropertiesCustomThumbnailFrameUnit.h"
#include "views/options/SoundSystemPropertyEditorFrameUnit.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/MoviePlayerControlImp.h"
#include "views/preview/PreviewLoader.h"
#include "views/search/SearchPropertiesUnit.h"
#include "views/search/SearchResultsViewUnit.h"
#include "views/search/SimpleSearchUnit.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/LanguagePropertiesUnit.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/RepositoryThumbnailProperties.h"
#include "views/settings/SoundSystemProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"
#include "views/update/AutoUpdatePropertiesEditorFrameUnit.h"
#include "views/update/BrisvueRegistrationUpdate.h"
#include "views/update/ExternalPluginPropertiesEditorFrameUnit.h"
#include "views/update/GenerateTranslationFile.h"
#include "views/update/InternetTools.h"
#include "views/update/VantoraRegistrationUpdate.h"
#include "views/wizards/CDWizardUnit.h"
#include "views/wizards/CommonOutputWizardPluginFoldersImp.h"

#include <chrono>
#include <vector>

namespace {

// The settings classes the browser application and the cache unit add to
// the program-wide list themselves, registered by name from the start.
std::vector<const TClass*> LaterSettingsClasses() {
  // Both InitializeViews and FinalizeViews build this list anew, so a class added here is
  // registered and unregistered without a further change. The list holds class descriptors only;
  // no settings objects are made.
  return {ClassOf<TFileKindProperties>(), ClassOf<TThumbnailCachingProperties>(), ClassOf<TRecentDirProperties>(),
          ClassOf<TMontraProperties>(), ClassOf<TRepositoryThumbnailProperties>()};
}

}  // namespace

// FinalizeViews goes through these units backwards, so a unit added here needs its teardown at the
// mirrored place there. For example, a call put between InitializeFileTreePreviewForm and
// InitializeFileActions is undone between FinalizeFileActions and FinalizeFileTreePreviewForm.
void InitializeViews() {
  InitializeMainProperties();
  InitializeSoundSystemProperties();
  // Makes the wallpaper settings but leaves their entry in the program-wide list to
  // RegisterWallpaperProperties, which is queued to run after initialization.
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
  // Gives the preview window code a way to ask for plug-in names through a hook. The lambda
  // captures nothing, so it depends on no object that could go away before FinalizeViews clears
  // the hook.
  PreviewWindowHooks().GetObjectPluginNames = [](const TGUID& iid, const std::string& separator,
                                                 const std::string& quote, const TGUID* excluded) {
    // A null excluded means that no plug-in is left out; the pointer is followed only when it is
    // set.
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
  // A dropped picture load may still read through the picture formats,
  // which go below.
  StopPreviewLoads();
  // Ten seconds is the limit handed over. Nothing is checked afterwards, so the teardown goes on
  // once the call returns, whatever became of the loads.
  WaitForPreviewLoads(std::chrono::milliseconds(10000));
  FinalizeSimpleSearchUnit();
  FinalizeSearchProperties();
  FinalizeRepositoryViewUnit();
  FinalizeExplorerViewUnit();
  // Cleared at its mirrored place: after the repository and the folder tree, which were started
  // once the hook was set, and before the information views, which were started ahead of it.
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
  // Page classes go before the settings classes they edit: this one before
  // FinalizeSoundSystemProperties, the page for visited folders before the loop below.
  FinalizeSoundSystemPropertyEditorFrame();
  FinalizeSlideShowTreeControlNodeInfo();
  FinalizePageControlJoinViewUnit();
  FinalizeJoinViewUnit();
  // The five classes leave in the order in which they were registered, not reversed; as a block
  // they keep the mirrored place, after the option pages registered behind them and before the
  // language units.
  for (const TClass* cls : LaterSettingsClasses()) UnRegisterClass(cls);
  FinalizeLanguagePropertyEditorFrame();
  FinalizeLanguageProperties();
  FinalizeCDWizard();
  // Frees the wallpaper settings, so a pointer from GetWallpaperProperties must not be used beyond
  // this call.
  FinalizeWallpaper();
  FinalizeSoundSystemProperties();
  FinalizeMainProperties();
}
