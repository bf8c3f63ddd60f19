/*
 * Fills the interface factory with the program's services at start and takes them out again at the
 * end. InitializeHostServices builds the singletons and creators and passes them through the
 * Register helpers, which note in registered the GUIDs the factory accepted. FinalizeHostServices
 * walks that list backwards, so entries that were refused are not removed. Some steps look up
 * services registered earlier in the same run, so the order of the calls matters.
 */
#include "browser/services/HostServices.h"

#include "browser/application/BrisvueMainApplication.h"
#include "browser/services/ApplicationHelpBrisvue.h"
#include "browser/services/DontShowAgainDialog.h"
#include "browser/services/HostApplicationImp.h"
#include "browser/services/MRUManagerImp.h"
#include "browser/services/TemporaryClipboardImp.h"
#include "browser/widgets/NotifyHintImp.h"

#include "framework/CDWizardInt.h"
#include "framework/ChangeNotifierImp.h"
#include "framework/DirManagerImp.h"
#include "framework/ErrorCounterImp.h"
#include "framework/FolderManagerImp.h"
#include "framework/GUIDListImp.h"
#include "framework/GlobalPaths.h"
#include "framework/ImageListImp.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccess.h"
#include "framework/NonModalWorkProgress.h"
#include "framework/OrvStreamImp.h"
#include "framework/ProgressImp.h"
#include "framework/StreamImp.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/TimerManagerImp.h"
#include "framework/ui/ImWorkingImp.h"
#include "pictures/Bitmap32Imp.h"
#include "platform/ModuleResources.h"
#include "slideshow/VariableImp.h"
#include "views/wizards/CDWizardUnit.h"

#include <vector>

namespace {

// The directory service stays reachable from this module until the unit ends.
IPtr<IDirManager> dirManagerRef;

// The GUIDs in registration order; finalization takes them back last first.
std::vector<TGUID> registered;

// Registers a finished object under the GUID of I. A null service is skipped without an error, so
// a later lookup may find nothing under that GUID.
template <class I>
void RegisterObject(IInterfaceFactory* factory, IInterface* service) {
  // A GUID someone registered first stays theirs, and so does its removal.
  if (service && factory->RegisterSingleton(IIDOf<I>(), service, HInstance())) registered.push_back(IIDOf<I>());
}

// Builds the service at once, at start-up, and not on first use; constructors of the services
// therefore run in the order of the calls below.
template <class TService, class I>
void RegisterSingleton(IInterfaceFactory* factory) {
  IPtr<I> service = Query<I>(NewObject<TService>());
  RegisterObject<I>(factory, service.get());
}

// Registers a factory object instead of a finished service, for interfaces of which callers need
// instances of their own.
template <class TCreator, class I>
void RegisterCreator(IInterfaceFactory* factory) {
  IPtr<ICreator> creator(NewObject<TCreator>());
  if (factory->RegisterCreator(IIDOf<I>(), creator.get(), HInstance())) registered.push_back(IIDOf<I>());
}
}  // namespace

// Without an interface factory nothing is set up, not even the resource prefix.
// FinalizeHostServices is the counterpart and should follow before the next call, because
// registered is emptied here and forgets earlier entries.
void InitializeHostServices() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) return;
  IInterfaceFactory* f = factory.get();
  RegisterModuleResourcePrefix(HInstance(), "brisvue");
  registered.clear();
  RegisterSingleton<TFolderManager, IFolderManager>(f);
  // Kept in the module's own reference as well, which FinalizeHostServices drops first.
  dirManagerRef = Query<IDirManager>(NewObject<TDirManager>());
  RegisterObject<IDirManager>(f, dirManagerRef.get());
  // The object comes from a global accessor and is not created here; when there is none,
  // ITempFolder is left unregistered.
  if (TTempProperties* temp = GetTempProperties()) RegisterObject<ITempFolder>(f, static_cast<ITempFolder*>(temp));
  RegisterSingleton<TImageListImp, IBaseImageList>(f);
  RegisterSingleton<TTimerManager, ITimerManager>(f);
  RegisterSingleton<TVariableList, IVariableList>(f);
  // The constructor connects to the signals of the Qt application, so that application must
  // already exist when this line runs.
  RegisterSingleton<THostApplication, IHostApplication>(f);
  RegisterSingleton<TWorkProgress, IWorkProgress>(f);
  // The temporary references live until the end of the whole statement, so the raw pointer stays
  // valid throughout the registration.
  RegisterObject<IMainApplication>(f, Query<IMainApplication>(MakeRef<TBrisvueMainApplication>()).get());
  RegisterObject<IMainInfoDialog>(f, Query<IMainInfoDialog>(MakeRef<TBrisvueMainInfoDialog>()).get());
  RegisterSingleton<TNonModalWorkProgress, INonModalWorkProgress>(f);
  RegisterSingleton<TApplicationHelpBrisvue, IApplicationHelp>(f);
  if (TDontShowAgainDialogProperties* dialogs = GetDontShowAgainDialogProperties())
    RegisterObject<IDontShowAgainDialog>(f, static_cast<IDontShowAgainDialog*>(dialogs));
  // Must come before the lookup below, which asks the factory for the manager. If another module
  // registered one first, the lookup can yield that one, and the browser's list goes there.
  RegisterSingleton<TMRUManager, IMRUManager>(f);
  // The browser's list of visited folders, loaded from "QeltMRU".
  if (IPtr<IMRUManager> mru = TryCreateInterface<IMRUManager>()) SetUpBrowserMRUList(mru.get());
  RegisterSingleton<TTemporaryClipboard, ITemporaryClipboard>(f);
  RegisterCreator<TIMemoryStreamCreator, IMemoryStream>(f);
  RegisterCreator<TIResourceStreamCreator, IResourceStream>(f);
  RegisterCreator<TIOrvStreamCreator, IOrvStream>(f);
  RegisterCreator<TIChangeNotifierCreator, IChangeNotifier>(f);
  RegisterCreator<TIGUIDListCreator, IGUIDList>(f);
  RegisterCreator<TILanguageAccessCreator, ILanguageAccess>(f);
  RegisterCreator<TIErrorCounterCreator, IErrorCounter>(f);
  RegisterCreator<TIProgressCreator, IProgress>(f);
  RegisterCreator<TIBitmap32Creator, IBitmap32>(f);
  RegisterCreator<TINotifyHintCreator, INotifyHint>(f);
  RegisterCreator<TCDWizardCreator, ICDWizard>(f);

  // The named folders of the program: "HomeDir" and "DataDir".
  if (IPtr<IDirManager> dirs = TryCreateInterface<IDirManager>()) InitializeDirManagerFolders(dirs.get(), ProgramFolder);
}

// Undoes InitializeHostServices: the last service registered is the first to go, so a service
// leaves before those registered ahead of it.
void FinalizeHostServices() {
  dirManagerRef = nullptr;
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) return;
  // Each start registers afresh, so the entries go with the unit: a second
  // start in the same process (the tests) finds none of them.
  for (auto iid = registered.rbegin(); iid != registered.rend(); ++iid) factory->UnregisterInterface(*iid);
  registered.clear();
  UnregisterModuleResourcePrefix(HInstance());
}
