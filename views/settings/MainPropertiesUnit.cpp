/*
 * Holds the program's basic settings: flags, folders, preset files, and the classes used for
 * pictures, sounds, videos and the double click. Classes are kept by name and looked up in the
 * plug-in registry on each request, so no class pointer is stored here. Loading passes the names
 * through the registry as well, which means the plug-ins must be registered before the settings
 * are loaded. Initialization adds one instance to the program-wide list, and GetMainProperties
 * finds it there.
 */
#include "views/settings/MainPropertiesUnit.h"

#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/WinAPITools.h"
#include "framework/vcl/ClassRegistry.h"

#include <exception>

const char* const MainPropertyEditorFrameName = "TMainPropertyEditorFrame";
const char* const MainPropertyGUIEditorFrameName = "TMainPropertyGUIEditorFrame";
const char* const PreviewDoubleClickPluginClassName = "TPreviewDoubleClickPlugin";

namespace {

// Guards against putting RefreshCaption into the after-initialization list twice.
bool captionRefreshQueued = false;

// The registered plug-in class of that name; nil for none.
const TPluginClass* RegisteredPluginClass(const std::string& name) {
  if (name.empty() || PluginRegistry == nullptr) return nullptr;
  return PluginRegistry->FindPluginClass(name);
}

// The registered class's own name, or empty when the name names none.
std::string RegisteredNameOf(const std::string& name) {
  const TPluginClass* cls = RegisteredPluginClass(name);
  return cls ? cls->ClassName() : std::string();
}

// A stored name whose class is not registered loads as an empty string, and the next save then
// writes the empty string.
std::string ReadClassName(TOrvStream* stream) { return RegisteredNameOf(stream->GetString()); }

void RefreshCaption() {
  // The list is fetched anew because this runs later than the call that queued it.
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TMainProperties>(), LoadResString(SGrundeinstellungen));
}

}  // namespace

TMainProperties::TMainProperties() {
  const std::string documents = GetMyDocumentsFolder();
  // The presets for all seven folders are the same documents folder; loading replaces them one by
  // one.
  FolderA = FolderB = FolderC = FolderD = FolderE = FolderF = FolderG = documents;
  // The names are not checked against the registry here; the class getters do that when asked, so
  // the object can be built before the plug-ins are registered.
  PictureObjectClassName = "TPicTextSoundCompositeSlideShowObject";
  SoundObjectClassName = "TSoundSlideShowObject";
  // Without an application-data folder there is no sensible start folder.
  if (!AppDataFolder.empty()) ViewsFolder = AppDataFolder + "Presets/" + "Views/";
}

void TMainProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += MainPropertyEditorFrameName;
  names += "\r\n";
  names += MainPropertyGUIEditorFrameName;
}

// Writes seven sub-chunks after the base's data. LoadFromOrvStream reads them back in exactly this
// order, so a field added, moved or removed here needs the same change there.
bool TMainProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(FlagA);
    stream->WriteBoolean(FlagB);
    stream->WriteBoolean(FlagC);
    stream->WriteBoolean(FlagD);
    stream->WriteString(FolderA);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    // The raw byte is stored, even a value that GetFileSortOrder would answer as 0.
    stream->WriteBuffer(&FileSortOrder, 1);
    stream->WriteBoolean(FlagE);
    stream->WriteString(PictureObjectClassName);
    stream->WriteString(SoundObjectClassName);
    stream->WriteString(VideoObjectClassName);
    // FolderA is already in the first sub-chunk and FolderG follows in one of its own, so the loop
    // covers only B to F.
    for (const std::string* folder : {&FolderB, &FolderC, &FolderD, &FolderE, &FolderF}) stream->WriteString(*folder);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteString(DoubleClickPluginClassName);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteString(ViewsFolder);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteString(FolderG);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteString(PicturePresetFile);
    stream->WriteString(SoundPresetFile);
    stream->WriteString(VideoPresetFile);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteBoolean(FollowSelection);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Fields are assigned as they are read. When a read throws, the answer is false, the fields before
// that point have their new values and the later ones keep what they had.
bool TMainProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    FlagA = stream->GetBoolean();
    FlagB = stream->GetBoolean();
    FlagC = stream->GetBoolean();
    FlagD = stream->GetBoolean();
    FolderA = stream->GetString();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    stream->ReadBuffer(&FileSortOrder, 1);
    FlagE = stream->GetBoolean();
    // The order picture, sound, video must match the saving side: the strings carry no mark of
    // which is which.
    PictureObjectClassName = ReadClassName(stream);
    SoundObjectClassName = ReadClassName(stream);
    VideoObjectClassName = ReadClassName(stream);
    for (std::string* folder : {&FolderB, &FolderC, &FolderD, &FolderE, &FolderF}) *folder = stream->GetString();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    // An unregistered plug-in leaves this empty, and GetDoubleClickPlugin then goes on to its
    // search by base class.
    DoubleClickPluginClassName = ReadClassName(stream);
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    ViewsFolder = stream->GetString();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    FolderG = stream->GetString();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    PicturePresetFile = stream->GetString();
    SoundPresetFile = stream->GetString();
    VideoPresetFile = stream->GetString();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    FollowSelection = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::uint8_t TMainProperties::GetFileSortOrder() const {
  // Stored settings come from outside: an unknown kind must not reach the sort.
  return FileSortOrder <= MaxFileSortOrder ? FileSortOrder : 0;
}

// Tries the plug-in chosen by name first. If the name is empty, unknown or its instance is not a
// TInterfacedPlugin, the first fitting plug-in in registry order is taken. The result is nil when
// there is none, so callers must test it.
TInterfacedPlugin* TMainProperties::GetDoubleClickPlugin() {
  if (PluginRegistry == nullptr) return nullptr;
  if (!DoubleClickPluginClassName.empty())
    if (TPluginListItem* item = PluginRegistry->FindItem(DoubleClickPluginClassName))
      if (auto* plugin = dynamic_cast<TInterfacedPlugin*>(item->GetInstance())) return plugin;
  // The base class may be known to the class registry or only to the plug-in registry, so both are
  // asked; without it there is nothing to compare with.
  const TClass* base = GetClass(PreviewDoubleClickPluginClassName);
  if (base == nullptr) base = PluginRegistry->FindPluginClass(PreviewDoubleClickPluginClassName);
  if (base == nullptr) return nullptr;
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    TPluginListItem* item = PluginRegistry->GetItem(i);
    // An entry whose instance fails the cast does not end the search; the loop goes on to the next
    // one.
    if (item != nullptr && item->PluginClass() != nullptr && item->PluginClass()->InheritsFrom(base))
      if (auto* plugin = dynamic_cast<TInterfacedPlugin*>(item->GetInstance())) return plugin;
  }
  return nullptr;
}

void TMainProperties::SetDoubleClickPlugin(TInterfacedPlugin* plugin) {
  // Only the class name is kept, not the plug-in; nil clears the choice and brings back the search
  // by base class.
  DoubleClickPluginClassName = plugin ? plugin->ClassName() : std::string();
}

// The three getters answer nil for an empty or unregistered name, so a default set in the
// constructor can also give nil.
const TClass* TMainProperties::GetPictureObjectClass() { return RegisteredPluginClass(PictureObjectClassName); }
const TClass* TMainProperties::GetSoundObjectClass() { return RegisteredPluginClass(SoundObjectClassName); }
const TClass* TMainProperties::GetVideoObjectClass() { return RegisteredPluginClass(VideoObjectClassName); }

void TMainProperties::SetPictureObjectClass(const TClass* cls) {
  // Nil is stored as an empty name, for which the getter answers nil again.
  PictureObjectClassName = cls ? cls->ClassName() : std::string();
}
void TMainProperties::SetSoundObjectClass(const TClass* cls) {
  SoundObjectClassName = cls ? cls->ClassName() : std::string();
}
void TMainProperties::SetVideoObjectClass(const TClass* cls) {
  VideoObjectClassName = cls ? cls->ClassName() : std::string();
}

TMainProperties* GetMainProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  // Nil without a list or without an entry in it; the object belongs to the list, so callers must
  // not free it.
  return list ? list->FindByClass<TMainProperties>() : nullptr;
}

void InitializeMainProperties() {
  RegisterClass(ClassOf<TMainProperties>());
  TProgramProperties* list = ModuleProgramProperties();
  // Without a list no caption refresh is queued either, as there would be no entry to rename.
  if (list == nullptr) return;
  // Keeps an entry that is already there, so a second call does not reset its settings to the
  // defaults.
  if (list->FindByClass(ClassOf<TMainProperties>()) == nullptr)
    list->AddNew(ClassOf<TMainProperties>(), ClassOf<TMainProperties>(), LoadResString(SGrundeinstellungen),
                 true);
  // The after-initialization list runs after the language set-up: the
  // caption then reads in the chosen language.
  if (!captionRefreshQueued) {
    captionRefreshQueued = true;
    GetAfterInitialization()->Add(&RefreshCaption);
  }
}

void FinalizeMainProperties() {
  // Lets a later initialization queue the caption refresh again.
  captionRefreshQueued = false;
  UnRegisterClass(ClassOf<TMainProperties>());
}
