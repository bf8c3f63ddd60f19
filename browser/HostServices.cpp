/*
 * Fills the interface factory with the services the program asks for by interface id, and empties
 * it again at the end. Some ids stand for one shared object, others for a creator that is
 * registered in its place. Two steps of the setup fetch a service back from the factory to
 * configure it, so they depend on the registrations before them. Without a factory both functions
 * do nothing.
 */
#include "browser/HostServices.h"

#include "browser/DontShowAgainDialog.h"
#include "browser/MRUManagerImp.h"
#include "browser/NotifyHintImp.h"
#include "browser/TemporaryClipboardImp.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/DirManagerImp.h"
#include "framework/ErrorCounterImp.h"
#include "framework/FolderManagerImp.h"
#include "framework/GlobalPaths.h"
#include "framework/GUIDListImp.h"
#include "framework/ImageListImp.h"
#include "framework/ModuleResources.h"
#include "framework/NonModalWorkProgress.h"
#include "framework/OrvStreamImp.h"
#include "framework/ProgressImp.h"
#include "framework/StreamImp.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/TimerManagerImp.h"
#include "framework/ui/ImWorkingImp.h"
#include "pictures/Bitmap32Imp.h"
#include "slideshow/VariableImp.h"
#include "framework/InterfaceFactoryTools.h"

namespace {
// The service object is made right here, at registration, not when it is first asked for. Both
// types have to be named by the caller, as neither appears in the arguments.
template <class TService, class I>
void RegisterSingleton(IInterfaceFactory* factory) {
  IPtr<I> service = Query<I>(NewObject<TService>());
  factory->RegisterSingleton(IIDOf<I>(), service.get(), HInstance());
}

// Makes only the creator. The id is passed separately, so the compiler doesn't check that it
// belongs to what the creator makes.
template <class TCreator>
void RegisterCreator(IInterfaceFactory* factory, const TGUID& iid) {
  IPtr<ICreator> creator(NewObject<TCreator>());
  factory->RegisterCreator(iid, creator.get(), HInstance());
}
}  // namespace

void InitializeHostServices() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  // Leaves before the resource prefix is registered too, which matches the early return in
  // FinalizeHostServices.
  if (!factory) return;
  RegisterModuleResourcePrefix(HInstance(), "brisvue");
  RegisterSingleton<TFolderManager, IFolderManager>(factory.get());
  RegisterSingleton<TDirManager, IDirManager>(factory.get());
  RegisterSingleton<TTimerManager, ITimerManager>(factory.get());
  RegisterSingleton<TImageListImp, IBaseImageList>(factory.get());
  RegisterSingleton<TVariableList, IVariableList>(factory.get());
  RegisterSingleton<TWorkProgress, IWorkProgress>(factory.get());
  RegisterSingleton<TNonModalWorkProgress, INonModalWorkProgress>(factory.get());
  // This object and the dialog one below are not made here but fetched. If the getter returns
  // null, the interface stays unregistered. The cast picks the interface's own part of the object,
  // which is what has to be registered under its id.
  if (TTempProperties* temp = GetTempProperties())
    factory->RegisterSingleton(IIDOf<ITempFolder>(), static_cast<ITempFolder*>(temp), HInstance());
  if (TDontShowAgainDialogProperties* dialogs = GetDontShowAgainDialogProperties())
    factory->RegisterSingleton(IIDOf<IDontShowAgainDialog>(), static_cast<IDontShowAgainDialog*>(dialogs), HInstance());
  RegisterSingleton<TMRUManager, IMRUManager>(factory.get());
  // Fetches the manager through the factory, so this must come after its registration in the line
  // above.
  if (IPtr<IMRUManager> mru = TryCreateInterface<IMRUManager>()) SetUpBrowserMRUList(mru.get());
  RegisterSingleton<TTemporaryClipboard, ITemporaryClipboard>(factory.get());
  RegisterCreator<TIMemoryStreamCreator>(factory.get(), IIDOf<IMemoryStream>());
  RegisterCreator<TIResourceStreamCreator>(factory.get(), IIDOf<IResourceStream>());
  RegisterCreator<TIOrvStreamCreator>(factory.get(), IIDOf<IOrvStream>());
  RegisterCreator<TIChangeNotifierCreator>(factory.get(), IIDOf<IChangeNotifier>());
  RegisterCreator<TIGUIDListCreator>(factory.get(), IIDOf<IGUIDList>());
  RegisterCreator<TIErrorCounterCreator>(factory.get(), IIDOf<IErrorCounter>());
  RegisterCreator<TIProgressCreator>(factory.get(), IIDOf<IProgress>());
  RegisterCreator<TIBitmap32Creator>(factory.get(), IIDOf<IBitmap32>());
  RegisterCreator<TINotifyHintCreator>(factory.get(), IIDOf<INotifyHint>());

  // The named folders of the program: "HomeDir" and "DataDir".
  if (IPtr<IDirManager> dirs = TryCreateInterface<IDirManager>()) InitializeDirManagerFolders(dirs.get(), ProgramFolder);
}

// Unregisters by interface id alone, so shared objects and creators are treated alike.
void FinalizeHostServices() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) return;
  // Holds every id registered above, including the two that are registered only if their object
  // exists. A new registration needs its id added here.
  for (const TGUID& iid : {IIDOf<INotifyHint>(), IIDOf<ITemporaryClipboard>(), IIDOf<IMRUManager>(), IIDOf<IDontShowAgainDialog>(), IIDOf<INonModalWorkProgress>(), IIDOf<IWorkProgress>(), IIDOf<IBitmap32>(), IIDOf<IVariableList>(), IIDOf<IBaseImageList>(), IIDOf<ITimerManager>(), IIDOf<IProgress>(), IIDOf<IErrorCounter>(), IIDOf<ITempFolder>(), IIDOf<IDirManager>(), IIDOf<IFolderManager>(), IIDOf<IGUIDList>(), IIDOf<IChangeNotifier>(), IIDOf<IOrvStream>(), IIDOf<IResourceStream>(),
                          IIDOf<IMemoryStream>()})
    factory->UnregisterInterface(iid);
  // Taken back last, the mirror of the setup, where the prefix comes first.
  UnregisterModuleResourcePrefix(HInstance());
}
