/*
 * Provides demo entries for the output wizard: four folders and ten runnable entries that stand
 * for plug-ins not yet installed. Initialization only puts the registration procedure on the
 * after-initialization list; when that runs with both factories set, it registers a creator for
 * each entry. From then on the wizard makes the entries through the factory and reads their texts,
 * and entries meet their folders through shared GUIDs. Running a demo creates no output: it shows
 * a note, opens a web page and reports no success.
 */
#include "vitrine/VitrineOutputWizardPlugins.h"

#include "framework/AfterInitializationInt.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/CommonOutputWizardPluginFoldersInt.h"
#include "framework/DontShowAgainDialogInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/XdgOpen.h"

namespace {

// Each constant is used twice: a folder returns it as its own identifier, and the entries that
// belong there add it to their folder list. Both sides must use the same constant, because the
// wizard leaves out a folder whose identifier no entry lists.
constexpr TGUID GUID_KeepsyFolder = TGUID::Literal("{32DFF1B5-08E2-4D95-853A-66A365B49B52}");
constexpr TGUID GUID_TessaryFolder = TGUID::Literal("{29618840-1285-4743-9947-4109EB9A6053}");
constexpr TGUID GUID_StrevaFolder = TGUID::Literal("{5F1C613B-2F43-44A6-BB91-7296BAAE0236}");
constexpr TGUID GUID_RavelleFolder = TGUID::Literal("{65015B8D-45AC-4905-823D-43017FB01B10}");

// The category of all four folders, which puts them under one common heading in the wizard.
constexpr TResourceString SPlugins{"VitrineOutputWizardPlugins.SPlugins", "Plugins"};
constexpr TResourceString SKeepsy{"VitrineOutputWizardPlugins.SKeepsy", "Keepsy"};
constexpr TResourceString SKeepsyDescription{"VitrineOutputWizardPlugins.SKeepsyDescription",
                                             "Enthält Ihre Keepsy-Plugins"};
constexpr TResourceString STessary{"VitrineOutputWizardPlugins.STessary", "Tessary"};
constexpr TResourceString STessaryDescription{"VitrineOutputWizardPlugins.STessaryDescription",
                                              "Enthält Ihre Tessary-Plugins"};
constexpr TResourceString SStreva{"VitrineOutputWizardPlugins.SStreva", "Streva"};
constexpr TResourceString SStrevaDescription{"VitrineOutputWizardPlugins.SStrevaDescription",
                                             "Enthält Ihre Streva-Plugins."};
constexpr TResourceString SRavelle{"VitrineOutputWizardPlugins.SRavelle", "Ravelle"};
constexpr TResourceString SRavelleDescription{"VitrineOutputWizardPlugins.SRavelleDescription",
                                              "Enthält Ihre Ravelle-Plugins."};

// From here on the texts come in pairs, a name and a description, which the macro further down
// hands to one class each. The wizard shows the name as the tile's caption and the description as
// its hint.
constexpr TResourceString SPdfKeepsy{"VitrineOutputWizardPlugins.SPdfKeepsy", "PDF Fotoalbum"};
constexpr TResourceString SPdfKeepsyDescription{
    "VitrineOutputWizardPlugins.SPdfKeepsyDescription",
    "Erstellt ein Fotoalbum, das Sie als PDF-Datei weitergeben oder ausdrucken können."};
constexpr TResourceString SExeKeepsy{"VitrineOutputWizardPlugins.SExeKeepsy", "Desktop Album (EXE)"};
constexpr TResourceString SExeKeepsyDescription{
    "VitrineOutputWizardPlugins.SExeKeepsyDescription",
    "Erstellt ein Fotoalbum, das auf Ihrem Hintergrundbild abläuft oder das Sie an Freunde und Bekannte "
    "weitergeben können."};
constexpr TResourceString SPrintKeepsy{"VitrineOutputWizardPlugins.SPrintKeepsy", "Fotoalbum drucken"};
constexpr TResourceString SPrintKeepsyDescription{"VitrineOutputWizardPlugins.SPrintKeepsyDescription",
                                                  "Erstellt und druckt ein Fotoalbum."};
constexpr TResourceString SSinglePicKeepsy{"VitrineOutputWizardPlugins.SSinglePicKeepsy",
                                           "Fotoalbum aus Einzelbildern"};
constexpr TResourceString SSinglePicKeepsyDescription{
    "VitrineOutputWizardPlugins.SSinglePicKeepsyDescription",
    "Erstellt ein Fotoalbum, in dem für jede Seite eine einzelne Bilddatei erzeugt wird."};
constexpr TResourceString SPdfTessary{"VitrineOutputWizardPlugins.SPdfTessary", "PDF Fotokalender"};
constexpr TResourceString SPdfTessaryDescription{
    "VitrineOutputWizardPlugins.SPdfTessaryDescription",
    "Erstellt einen Fotokalender, den Sie als Pdf-Datei weitergeben oder ausdrucken können."};
constexpr TResourceString SExeTessary{"VitrineOutputWizardPlugins.SExeTessary", "Desktop Kalender (EXE)"};
constexpr TResourceString SExeTessaryDescription{
    "VitrineOutputWizardPlugins.SExeTessaryDescription",
    "Erstellt einen Fotokalender, den Sie auf Ihrem Pc installieren oder an Freunde und Bekannte weitergeben "
    "können."};
constexpr TResourceString SPrintTessary{"VitrineOutputWizardPlugins.SPrintTessary", "Fotokalender drucken"};
constexpr TResourceString SPrintTessaryDescription{"VitrineOutputWizardPlugins.SPrintTessaryDescription",
                                                   "Erstellt und druckt einen Fotokalender"};
constexpr TResourceString SSinglePicTessary{"VitrineOutputWizardPlugins.SSinglePicTessary",
                                            "Tessary aus Einzelbildern"};
constexpr TResourceString SSinglePicTessaryDescription{
    "VitrineOutputWizardPlugins.SSinglePicTessaryDescription",
    "Erstellt einen Fotokalender, in dem für jede Seite eine einzelne Bilddatei erzeugt wird."};
constexpr TResourceString SWebGallery{"VitrineOutputWizardPlugins.SWebGallery", "Web-Galerie"};
constexpr TResourceString SWebGalleryDescription{"VitrineOutputWizardPlugins.SWebGalleryDescription",
                                                 "Erstellt eine Web-Galerie für Ihren Internet-Auftritt."};
constexpr TResourceString SScreenSaver{"VitrineOutputWizardPlugins.SScreenSaver", "Bildschirmschoner"};
constexpr TResourceString SScreenSaverDescription{
    "VitrineOutputWizardPlugins.SScreenSaverDescription",
    "Erstellt aus Ihrer Montra einen Bildschirmschoner, den Sie selbst verwenden oder an Freude und Bekannte "
    "weitergeben können."};

// One text for all demos, shown whichever of them is run.
constexpr TResourceString SPluginNotInstalled{
    "VitrineOutputWizardPlugins.SPluginNotInstalled",
    "Dieses Plugin ist noch nicht installiert. In den Programmeinstellungen können Sie die Demo-Plugins "
    "deaktivieren."};

// Shared by all demo entries, so a note suppressed under this key stays away for every one of
// them. The query and the display must use the same key, or the suppression would have no effect.
constexpr const char* VitrineMessageKey = "VitrineMessage";

// Adds to the list it is given and returns that same list, so calls can be chained. The list must
// not be null.
IPtr<IGUIDList> AddFolder(IPtr<IGUIDList> list, const TGUID& folder) {
  list->Add(folder);
  return list;
}

// Registers a creator, not an instance: entries come into being only when the factory is asked for
// them. Folders and runnable entries alike are registered under the general entry interface, which
// is the one the wizard asks for; it finds out by query which of them are folders. The module
// handle goes along with each creator.
template <class T>
void RegisterDemoEntry(IPluginInterfaceFactory* factory) {
  IPtr<ICreator> creator = NewCreatorImplement(ClassOf<T>());
  factory->RegisterCreator(IIDOf<IOutputWizardPlugin>(), creator.get(), nullptr, HInstance());
}

}  // namespace

// --- folders ---

std::string TKeepsyFolderOutputWizardPlugin::GetName() { return LoadResString(SKeepsy); }
// The four folder classes differ only in their texts and identifier. The texts are loaded on each
// call, not stored in the entry.
std::string TKeepsyFolderOutputWizardPlugin::GetCategory() { return LoadResString(SPlugins); }
std::string TKeepsyFolderOutputWizardPlugin::GetDescription() { return LoadResString(SKeepsyDescription); }
// Compared with the folder lists of all entries, both to decide whether the folder is offered at
// all and to find what it contains.
TGUID TKeepsyFolderOutputWizardPlugin::GetFolderID() { return GUID_KeepsyFolder; }

std::string TTessaryFolderOutputWizardPlugin::GetName() { return LoadResString(STessary); }
std::string TTessaryFolderOutputWizardPlugin::GetCategory() { return LoadResString(SPlugins); }
std::string TTessaryFolderOutputWizardPlugin::GetDescription() { return LoadResString(STessaryDescription); }
TGUID TTessaryFolderOutputWizardPlugin::GetFolderID() { return GUID_TessaryFolder; }

std::string TStrevaFolderOutputWizardPlugin::GetName() { return LoadResString(SStreva); }
std::string TStrevaFolderOutputWizardPlugin::GetCategory() { return LoadResString(SPlugins); }
std::string TStrevaFolderOutputWizardPlugin::GetDescription() { return LoadResString(SStrevaDescription); }
TGUID TStrevaFolderOutputWizardPlugin::GetFolderID() { return GUID_StrevaFolder; }

std::string TRavelleFolderOutputWizardPlugin::GetName() { return LoadResString(SRavelle); }
std::string TRavelleFolderOutputWizardPlugin::GetCategory() { return LoadResString(SPlugins); }
std::string TRavelleFolderOutputWizardPlugin::GetDescription() { return LoadResString(SRavelleDescription); }
TGUID TRavelleFolderOutputWizardPlugin::GetFolderID() { return GUID_RavelleFolder; }

// --- runnable entries ---

bool TDemoRunnableOutputWizardPlugin::Run() {
  // Every path returns false, as a demo never produces output. The note and the page are
  // independent steps: if one of the two services is unavailable, its step is left out and the
  // other still takes place.
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  // Without both factories nothing is shown and no page is opened.
  if (!factory || !GetPluginFactory()) return false;
  if (IPtr<IDontShowAgainDialog> note = factory->TryCreateInterface<IDontShowAgainDialog>()) {
    // A suppressed note skips only the message; the page is opened all the same.
    if (!note->IsSuppressed(VitrineMessageKey, "", false, mrNone))
      note->ShowDialog(VitrineMessageKey, LoadResString(SPluginNotInstalled), mtInformation, MsgDlgButtons(mbOK), 0,
                       "", false);
  }
  if (IPtr<IApplicationInfo> info = factory->TryCreateInterface<IApplicationInfo>())
    // A page the desktop cannot open is no concern of the demo.
    XdgOpen(VitrinePluginPageAddress(info->GetHomepageHost(), info->GetProductFolderName()));
  // The wizard takes false as not succeeded and comes back at the same folder, so the user can
  // pick another entry.
  return false;
}

// This and the three methods after it extend the inherited list instead of replacing it, so
// folders assigned further up the class hierarchy are kept.
IPtr<IGUIDList> TKeepsyOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_KeepsyFolder);
}
IPtr<IGUIDList> TTessaryOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_TessaryFolder);
}
IPtr<IGUIDList> TStrevaOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_StrevaFolder);
}
IPtr<IGUIDList> TRavelleOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_RavelleFolder);
}

// Defines the two text methods of one class. The arguments are a class and two resource constants,
// and the text is looked up at the time of the call. The macro is undefined right after its last
// use, so it stays confined to this block.
#define BV_DEMO_OUTPUT_WIZARD_TEXTS(Cls, Name, Description)                    \
  std::string Cls::GetName() { return LoadResString(Name); }                   \
  std::string Cls::GetDescription() { return LoadResString(Description); }

BV_DEMO_OUTPUT_WIZARD_TEXTS(TPdfKeepsyOutputWizardPlugin, SPdfKeepsy, SPdfKeepsyDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TExeKeepsyOutputWizardPlugin, SExeKeepsy, SExeKeepsyDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TPrintKeepsyOutputWizardPlugin, SPrintKeepsy, SPrintKeepsyDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TSinglePicKeepsyOutputWizardPlugin, SSinglePicKeepsy, SSinglePicKeepsyDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TPdfTessaryOutputWizardPlugin, SPdfTessary, SPdfTessaryDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TExeTessaryOutputWizardPlugin, SExeTessary, SExeTessaryDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TPrintTessaryOutputWizardPlugin, SPrintTessary, SPrintTessaryDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TSinglePicTessaryOutputWizardPlugin, SSinglePicTessary, SSinglePicTessaryDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TWebGalleryOutputWizardPlugin, SWebGallery, SWebGalleryDescription)
BV_DEMO_OUTPUT_WIZARD_TEXTS(TScreenSaverOutputWizardPlugin, SScreenSaver, SScreenSaverDescription)

#undef BV_DEMO_OUTPUT_WIZARD_TEXTS

IPtr<IGUIDList> TPdfKeepsyOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_PdfFolderOutputWizardPlugin);
}
// Shares its common folder with the desktop calendar and the screen saver below.
IPtr<IGUIDList> TExeKeepsyOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_PcExeFolderOutputWizardPlugin);
}
IPtr<IGUIDList> TPrintKeepsyOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_PrintFolderOutputWizardPlugin);
}
IPtr<IGUIDList> TSinglePicKeepsyOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_SinglePicFolderOutputWizardPlugin);
}
// Uses the same common folder as the PDF album, so opening that folder can show both side by side.
IPtr<IGUIDList> TPdfTessaryOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_PdfFolderOutputWizardPlugin);
}
IPtr<IGUIDList> TExeTessaryOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_PcExeFolderOutputWizardPlugin);
}
IPtr<IGUIDList> TPrintTessaryOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_PrintFolderOutputWizardPlugin);
}
IPtr<IGUIDList> TSinglePicTessaryOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_SinglePicFolderOutputWizardPlugin);
}
// The only demo here that adds the web folder.
IPtr<IGUIDList> TWebGalleryOutputWizardPlugin::GetFolderIDs() {
  return AddFolder(Inherited::GetFolderIDs(), GUID_WebFolderOutputWizardPlugin);
}
IPtr<IGUIDList> TScreenSaverOutputWizardPlugin::GetFolderIDs() {
  // Two folders are added one after the other to the same list, so the entry can be found among
  // the screen savers as well as among the PC programs.
  IPtr<IGUIDList> list = AddFolder(Inherited::GetFolderIDs(), GUID_ScreenSaverFolderOutputWizardPlugin);
  return AddFolder(list, GUID_PcExeFolderOutputWizardPlugin);
}

// --- registration ---

void RegisterDemoOutputWizardPlugins() {
  // Registration needs both factories; if either is not set, nothing is registered and no error is
  // raised.
  if (!IsInterfaceFactoryAssigned()) return;
  IPtr<IPluginInterfaceFactory> factory = GetPluginFactory();
  if (!factory) return;
  // The order in which the selection receives them.
  RegisterDemoEntry<TKeepsyFolderOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TPdfKeepsyOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TExeKeepsyOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TPrintKeepsyOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TSinglePicKeepsyOutputWizardPlugin>(factory.get());
  // Each folder is registered just before its entries, but the wizard does not depend on that: it
  // matches folders and entries by GUID over the complete list.
  RegisterDemoEntry<TTessaryFolderOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TPdfTessaryOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TExeTessaryOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TPrintTessaryOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TSinglePicTessaryOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TStrevaFolderOutputWizardPlugin>(factory.get());
  // A new runnable entry needs a line here as well as its class and texts; without it the factory
  // never learns of the class.
  RegisterDemoEntry<TWebGalleryOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TRavelleFolderOutputWizardPlugin>(factory.get());
  RegisterDemoEntry<TScreenSaverOutputWizardPlugin>(factory.get());
}

// Registers nothing itself: the procedure is put on the list and does its work when that list is
// executed. Called earlier, it would find no factory and return without registering anything.
void InitializeVitrineOutputWizardPlugins() { GetAfterInitialization()->Add(&RegisterDemoOutputWizardPlugins); }

// The host is inserted as it stands and must come without a scheme, since that is put in front
// here. Only the folder name is encoded, so that a character such as "&" in it cannot begin
// another query parameter.
std::string VitrinePluginPageAddress(const std::string& homepageHost, const std::string& productFolderName) {
  return "https://" + homepageHost + "/plugins/?targetprogram=" + UrlEncodeQueryValue(productFolderName);
}
