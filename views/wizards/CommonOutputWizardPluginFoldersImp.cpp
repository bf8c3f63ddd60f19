/*
 * Supplies the names, descriptions and ids of the output wizard's eight folder plug-ins and
 * announces their classes to the plug-in factory. Control starts at
 * InitializeCommonOutputWizardPluginFolders, which only queues
 * RegisterCommonOutputWizardPluginFolders; when that runs, it passes one creator per class to the
 * factory. The texts are looked up later, each time GetName or GetDescription is called on a
 * plug-in. A further folder needs a class line in the header and, here, two strings, a macro line
 * and a registration call.
 */
#include "views/wizards/CommonOutputWizardPluginFoldersImp.h"

#include "framework/AfterInitializationInt.h"
#include "framework/CommonOutputWizardPluginFoldersInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"

namespace {

// Each folder has a pair of constants, name and description, that tie a key to a German text. The
// key repeats the unit and constant name, so a renamed or copied constant needs its key changed
// with it to keep the keys distinct.
constexpr TResourceString SCdDvd{"CommonOutputWizardPluginFoldersImp.SCdDvd", "CD/DVD brennen"};
constexpr TResourceString SCdDvdDescription{"CommonOutputWizardPluginFoldersImp.SCdDvdDescription",
                                            "Erstellt Ausgaben auf CD und DVD"};
constexpr TResourceString SWeb{"CommonOutputWizardPluginFoldersImp.SWeb", "Web"};
constexpr TResourceString SWebDescription{"CommonOutputWizardPluginFoldersImp.SWebDescription",
                                          "Erstellt Dateien zum Betrachten mit einem Web-Browser"};
constexpr TResourceString SPdf{"CommonOutputWizardPluginFoldersImp.SPdf", "PDF"};
constexpr TResourceString SPdfDescription{"CommonOutputWizardPluginFoldersImp.SPdfDescription",
                                          "Erstellt eine PDF-Datei"};
constexpr TResourceString SPrint{"CommonOutputWizardPluginFoldersImp.SPrint", "Drucken"};
constexpr TResourceString SPrintDescription{"CommonOutputWizardPluginFoldersImp.SPrintDescription",
                                            "Erstellt eine Ausgabe für den Drucker"};
constexpr TResourceString SPcExe{"CommonOutputWizardPluginFoldersImp.SPcExe", "PC/Daten"};
constexpr TResourceString SPcExeDescription{"CommonOutputWizardPluginFoldersImp.SPcExeDescription",
                                            "Erstellt auf dem PC ausführbare Dateien bzw. Daten"};
constexpr TResourceString SSinglePic{"CommonOutputWizardPluginFoldersImp.SSinglePic", "Einzelbild"};
constexpr TResourceString SSinglePicDescription{"CommonOutputWizardPluginFoldersImp.SSinglePicDescription",
                                                "Erstellt eine Serie von Einzelbildern"};
constexpr TResourceString SScreenSaver{"CommonOutputWizardPluginFoldersImp.SScreenSaver", "Bildschirmschoner"};
constexpr TResourceString SScreenSaverDescription{"CommonOutputWizardPluginFoldersImp.SScreenSaverDescription",
                                                  "Erstellt einen Bildschirmschoner"};
constexpr TResourceString SMobileDevice{"CommonOutputWizardPluginFoldersImp.SMobileDevice", "Mobil"};
constexpr TResourceString SMobileDeviceDescription{"CommonOutputWizardPluginFoldersImp.SMobileDeviceDescription",
                                                   "Erstellt Videos für Ihre mobilen Geräte"};

// Hands the factory a creator built from the class of T, not a finished plug-in. All eight classes
// go in under the same interface id, IOutputWizardPlugin, so that id cannot tell the folders
// apart; GetFolderID does.
template <class T>
void RegisterCommonFolder(IPluginInterfaceFactory* factory) {
  IPtr<ICreator> creator = NewCreatorImplement(ClassOf<T>());
  factory->RegisterCreator(IIDOf<IOutputWizardPlugin>(), creator.get(), nullptr, HInstance());
}

}  // namespace

// Defines the three methods that the header's macro declares for Cls. With SPdf as Name, for
// example, GetName returns LoadResString(SPdf), the constant declared with the text "PDF". Nothing
// is cached in the object. A class declared and registered but left out of the list below fails to
// link, as its overrides have no body.
#define BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(Cls, Name, Description, Folder) \
  std::string Cls::GetName() { return LoadResString(Name); }               \
  std::string Cls::GetDescription() { return LoadResString(Description); } \
  TGUID Cls::GetFolderID() { return Folder; }

BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TCdDvdFolderOutputWizardPlugin, SCdDvd, SCdDvdDescription,
                                   GUID_CdDvdFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TWebFolderOutputWizardPlugin, SWeb, SWebDescription,
                                   GUID_WebFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TPdfFolderOutputWizardPlugin, SPdf, SPdfDescription,
                                   GUID_PdfFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TPrintFolderOutputWizardPlugin, SPrint, SPrintDescription,
                                   GUID_PrintFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TPcExeFolderOutputWizardPlugin, SPcExe, SPcExeDescription,
                                   GUID_PcExeFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TSinglePicFolderOutputWizardPlugin, SSinglePic, SSinglePicDescription,
                                   GUID_SinglePicFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TScreenSaverFolderOutputWizardPlugin, SScreenSaver, SScreenSaverDescription,
                                   GUID_ScreenSaverFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP(TMobileDeviceFolderOutputWizardPlugin, SMobileDevice, SMobileDeviceDescription,
                                   GUID_MobileDeviceFolderOutputWizardPlugin)

#undef BV_COMMON_OUTPUT_WIZARD_FOLDER_IMP

void RegisterCommonOutputWizardPluginFolders() {
  IPtr<IPluginInterfaceFactory> factory = GetPluginFactory();
  // Without a factory nothing is registered and the caller is not told; there is no second attempt
  // from here.
  if (!factory) return;
  // Nothing records an earlier run, so calling this function twice would pass the factory a second
  // set of eight creators.
  RegisterCommonFolder<TCdDvdFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TWebFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TPdfFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TPrintFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TPcExeFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TSinglePicFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TScreenSaverFolderOutputWizardPlugin>(factory.get());
  RegisterCommonFolder<TMobileDeviceFolderOutputWizardPlugin>(factory.get());
}

// Only the function's address is stored here; the factory is first asked for when the list calls
// it.
void InitializeCommonOutputWizardPluginFolders() { GetAfterInitialization()->Add(&RegisterCommonOutputWizardPluginFolders); }
