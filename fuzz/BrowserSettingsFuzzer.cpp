// libFuzzer target: the stored values of the browser's settings classes and
// the stored text of the recent-document list.
//
// The first byte picks what reads the rest: 0..7, 9..11 a settings class (as
// the program-wide list reads one registry value), 8 the recent-document list.
// (a) Reading answers true or false and never raises or crashes.
// (b) After a failed read the object is still usable: it writes, and what
// it writes reads back into a fresh object.
// (c) After a successful read the object writes, the written form reads
// back, and the object read from it writes the same bytes again.
// (d) The operations on what was read hold their bounds: the sort order
// stays within the known kinds, the list of visited folders stays within its
// maximum, the masks of the file kinds are never empty texts, the update
// check's last date is a number and its schedule answers.
// The recent-document text: its items written again read back as the same
// items, and that text stays the same through another round.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (the
// defaults and filled-in values of every class, and some list texts) into
// that folder and exits (fuzz/seeds/BrowserSettingsFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/BrowserSettingsFuzzer build/hfuzzG/fuzz/BrowserSettingsFuzzer

#include "fuzz/FuzzFault.h"

#include "browser/services/BasicMRUList.h"
#include "framework/FrameworkUnits.h"
#include "framework/InterfacedPlugin.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"
#include "views/ViewsUnits.h"
#include "views/desktop/Wallpaper.h"
#include "views/search/SearchPropertiesUnit.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/RepositoryThumbnailProperties.h"
#include "views/settings/SoundSystemProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"
#include "views/update/VantoraRegistrationUpdate.h"
#include "views/wizards/CDWizardUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "BrowserSettingsFuzzer";
constexpr std::uint8_t kMRUSelector = 8;
constexpr std::uint8_t kAutoUpdateSelector = 9;
constexpr std::uint8_t kCDWizardSelector = 10;
constexpr std::uint8_t kSearchSelector = 11;
constexpr std::uint8_t kSelectorCount = 12;

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

}  // namespace

namespace fuzzclick {

// Stands in for the double-click plug-in base, which registers by this name.
class TPreviewDoubleClickPlugin : public TInterfacedPlugin {
  BV_CLASS(TPreviewDoubleClickPlugin, TInterfacedPlugin)
public:
  TPreviewDoubleClickPlugin() = default;
};

}  // namespace fuzzclick

namespace {

// Object classes and double-click plug-ins a stored class name can name.
class TFuzzClickPlugin : public fuzzclick::TPreviewDoubleClickPlugin {
  BV_CLASS(TFuzzClickPlugin, fuzzclick::TPreviewDoubleClickPlugin)
public:
  TFuzzClickPlugin() = default;
};

class TFuzzObjectClass : public TInterfacedPlugin {
  BV_CLASS(TFuzzObjectClass, TInterfacedPlugin)
public:
  TFuzzObjectClass() = default;
};

// The schedule of the update check without its request.
class TFuzzAutoUpdate : public TAutoUpdate {
public:
  using TAutoUpdate::TAutoUpdate;
  void StartCheck() override {}
  bool OpenUpdatePage() override { return false; }
  bool IsNewer(const std::string&) override { return false; }
  std::string GetQueryURL() override { return {}; }
  std::string GetUpdatePageURL() override { return {}; }
};

const TClass* SettingsClass(std::uint8_t selector) {
  switch (selector) {
    case 0: return ClassOf<TMainProperties>();
    case 1: return ClassOf<TSoundSystemProperties>();
    case 2: return ClassOf<TWallpaperProperties>();
    case 3: return ClassOf<TFileKindProperties>();
    case 4: return ClassOf<TThumbnailCachingProperties>();
    case 5: return ClassOf<TRecentDirProperties>();
    case 6: return ClassOf<TMontraProperties>();
    case kAutoUpdateSelector: return ClassOf<TVantoraAutoUpdateProperties>();
    case kCDWizardSelector: return ClassOf<TCDWizardProperties>();
    case kSearchSelector: return ClassOf<TSearchProperties>();
    default: return ClassOf<TRepositoryThumbnailProperties>();
  }
}

TProperties* NewSettings(std::uint8_t selector) { return CreateAs<TProperties>(SettingsClass(selector)); }

// Writes as the program-wide list writes a registry value; false when the
// object refused.
bool Save(TProperties* settings, Bytes& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!settings->SaveToStream(memory.get(), ProgramPropertiesFileType, ProgramPropertiesFileVersion)) return false;
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  bytes.assign(data, data + memory->GetSize());
  return true;
}

bool Load(TProperties* settings, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
  memory->SetPosition(0);
  return settings->LoadFromStream(memory.get(), ProgramPropertiesFileType, ProgramPropertiesFileVersion);
}

// What each class offers beyond storage, on the values read.
void Exercise(TProperties* settings) {
  if (auto* main = dynamic_cast<TMainProperties*>(settings)) {
    Check(main->GetFileSortOrder() <= MaxFileSortOrder, "sort order beyond the known kinds");
    main->GetDoubleClickPlugin();
    main->GetPictureObjectClass();
    main->GetSoundObjectClass();
    main->GetVideoObjectClass();
  } else if (auto* kinds = dynamic_cast<TFileKindProperties*>(settings)) {
    std::unique_ptr<TStringList> masks = kinds->GetFileMasks(kinds->Kinds);
    for (int i = 0; i < masks->GetCount(); ++i) Check(!masks->Get(i).empty(), "an empty file mask");
    if (kinds->Kinds & fkAllFiles) Check(masks->GetCount() == 1 && masks->Get(0) == "*.*", "all files but more masks");
  } else if (auto* recent = dynamic_cast<TRecentDirProperties*>(settings)) {
    TStringList* folders = recent->Folders();
    if (folders->GetCount() > 0) {
      const std::string first = folders->Get(0);
      const std::string last = folders->Get(folders->GetCount() - 1);
      recent->GetPreviousFolder(last);
      recent->GetNextFolder(first);
      // Stored lines need not end in "/"; those that do are found as they are.
      if (!first.empty() && first.back() == '/')
        Check(recent->GetPreviousFolder(first) == first, "a folder before the first");
    }
    // A listed folder is not added again; a new one is the newest and the
    // list then keeps within its maximum.
    bool listed = false;
    for (int i = 0; i < folders->GetCount(); ++i) listed = listed || folders->Get(i) == "/fuzz/neu/";
    recent->AddFolder("/fuzz/neu");
    if (!listed) {
      Check(folders->GetCount() <= recent->EffectiveMaxCount(), "more folders than the maximum after adding");
      Check(folders->Get(folders->GetCount() - 1) == "/fuzz/neu/", "the added folder is not the newest");
    }
    recent->SetMaxCount(recent->GetMaxCount());
    Check(folders->GetCount() <= recent->EffectiveMaxCount(), "more folders than the maximum after trimming");  } else if (auto* update = dynamic_cast<TAutoUpdateProperties*>(settings)) {
    Check(std::isfinite(update->LastCheck), "a last check that is no number");
    TAutoUpdate::TodaySource = [] { return 46000.0; };
    TFuzzAutoUpdate schedule(update);
    schedule.IsDue();
    TAutoUpdate::TodaySource = nullptr;
  }
}

void CheckSettings(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TProperties> settings(NewSettings(selector));
  const bool loaded = Load(settings.get(), data, size);
  Bytes first;
  Check(Save(settings.get(), first), "the object read does not write");
  TOwnedObject<TProperties> again(NewSettings(selector));
  Check(Load(again.get(), first.data(), first.size()), "the written form does not read back");
  if (loaded) {
    Bytes second;
    Check(Save(again.get(), second), "the object read back does not write");
    Check(first == second, "the written form changed through a read");
  }
  Exercise(settings.get());
  Bytes afterUse;
  Check(Save(settings.get(), afterUse), "the object does not write after use");
}

void CheckMRUText(const std::string& text) {
  IPtr<TBasicMRUList> list = MakeRef<TBasicMRUList>();
  list->SetStoredText(text);
  const std::vector<std::string> items = list->GetItems();
  const std::string stored = list->GetStoredText();
  IPtr<TBasicMRUList> again = MakeRef<TBasicMRUList>();
  again->SetStoredText(stored);
  Check(again->GetItems() == items, "the items changed through their stored text");
  Check(again->GetStoredText() == stored, "the stored text changed through a read");
  // Adding a new item trims to the maximum (reading trims nothing).
  const std::string added = "/fuzz/neu.qelt";
  const bool listed = std::find(items.begin(), items.end(), added) != items.end();
  list->Add(added);
  Check(list->GetItem(0) == added, "the added item is not the first");
  if (!listed)
    Check(list->GetCount() <= (list->GetMaxCount() < 1 ? 1 : list->GetMaxCount()), "more items than the maximum");
  list->GetText();
}

void WriteSeed(const std::string& folder, const std::string& name, std::uint8_t selector, const Bytes& bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary);
  file.put(char(selector));
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteSeeds(const std::string& folder) {
  for (std::uint8_t selector = 0; selector < kSelectorCount; ++selector) {
    if (selector == kMRUSelector) continue;
    TOwnedObject<TProperties> settings(NewSettings(selector));
    Bytes bytes;
    Save(settings.get(), bytes);
    WriteSeed(folder, std::string(settings->ClassName()) + "-defaults", selector, bytes);
  }
  TOwnedObject<TMainProperties> main(NewObject<TMainProperties>());
  main->SetPictureObjectClass(ClassOf<TFuzzObjectClass>());
  main->DoubleClickPluginClassName = "TFuzzClickPlugin";
  main->FileSortOrder = 8;
  main->PicturePresetFile = "/p/bild.qelt";
  Bytes bytes;
  Save(main.get(), bytes);
  WriteSeed(folder, "TMainProperties-filled", 0, bytes);
  TOwnedObject<TFileKindProperties> kinds(NewObject<TFileKindProperties>());
  kinds->Kinds = 15;
  kinds->OwnExtensions = "*.jpg;png;*.tar.gz;;*.";
  Save(kinds.get(), bytes);
  WriteSeed(folder, "TFileKindProperties-filled", 3, bytes);
  TOwnedObject<TRecentDirProperties> recent(NewObject<TRecentDirProperties>());
  for (const char* name : {"/a", "/b/c", "/d e/"}) recent->AddFolder(name);
  recent->SetMaxCount(2);
  Save(recent.get(), bytes);
  WriteSeed(folder, "TRecentDirProperties-filled", 5, bytes);
  TOwnedObject<TVantoraAutoUpdateProperties> update(NewObject<TVantoraAutoUpdateProperties>());
  update->LastCheck = 45999.5;
  update->CheckInterval = 7;
  update->AutoCheck = false;
  update->UpdateAvailable = true;
  Save(update.get(), bytes);
  WriteSeed(folder, "TVantoraAutoUpdateProperties-filled", kAutoUpdateSelector, bytes);
  TOwnedObject<TSearchProperties> search(NewObject<TSearchProperties>());
  search->SearchScope = 2;
  search->SearchFileList = "/a.qelt\r\n/b c.qelk";
  search->SearchText = "Leuchtturm Meer";
  for (const char* input : {"eins", "zwei drei", "Eins"}) search->AddToHistory(input);
  Save(search.get(), bytes);
  WriteSeed(folder, "TSearchProperties-filled", kSearchSelector, bytes);
  const std::string texts[] = {"", "/a.qelt", "/a.qelt|/b c.qelt|\"/x\"\"y|z.qelt\"", "a|b|c|d|e|f|g|h|i|j|k"};
  int index = 0;
  for (const std::string& text : texts) {
    WriteSeed(folder, "QeltMRU-" + std::to_string(index++), kMRUSelector, Bytes(text.begin(), text.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeViews();
  if (GetClass(PreviewDoubleClickPluginClassName) == nullptr)
    RegisterClass(ClassOf<fuzzclick::TPreviewDoubleClickPlugin>());
  PluginRegistry->RegisterPlugin(ClassOf<TFuzzObjectClass>());
  PluginRegistry->RegisterPlugin(ClassOf<TFuzzClickPlugin>());
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0] % kSelectorCount;
  if (selector == kMRUSelector)
    CheckMRUText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  else
    CheckSettings(selector, data + 1, size - 1);
  return 0;
}
