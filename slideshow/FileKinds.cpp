/*
 * Tells pictures, sounds and videos apart by extension, finds the slideshow classes that open a
 * file and makes the objects for it. BuildExtensionClassTable and BuildOpenFileFilter work out
 * their results in local variables and swap them into one shared state under its lock; the lookups
 * read or copy that state under the same lock. Before the table is built FindObjectClassForFile
 * finds no class, so CreateObjectsForFile can then succeed only through a preset. The compare
 * routines and SortFileList touch none of that state.
 */
#include "slideshow/FileKinds.h"

#include "framework/AfterInitializationInt.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/DateTimeTools.h"
#include "pictures/ExifMetaData.h"
#include "pictures/MetaDataInt.h"
#include "platform/StringConv.h"
#include "slideshow/FileFilterTools.h"
#include "slideshow/MainPropertiesInt.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/ToolBoxPreset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <system_error>

namespace {

constexpr TResourceString SSoundFilter{
    "FileKinds.SSoundFilter",
    "WAV-Dateien (*.wav)|*.wav|OGG Vorbis-Dateien (*.ogg)|*.ogg|MP3-Dateien (*.mp3)|*.mp3|MP2-Dateien "
    "(*.mp2)|*.mp2|AIFF-Dateien (*.aiff)|*.aiff|Advanced Streaming Format (*.asf)|*.asf|Windows Media Audio "
    "(*.wma)|*.wma|Windows Media Video (*.wmv)|*.wmv"};
constexpr TResourceString SMusicFilter{
    "FileKinds.SMusicFilter",
    "XM/FastTracker-Musik (*.xm)|*.xm|IT/Impulse Tracker-Musik (*.it)|*.it|MOD-Musik (*.mod)|*.mod|S3M/Scream "
    "Tracker-Musik (*.s3m)|*.s3m"};
constexpr TResourceString SMidiFilter{"FileKinds.SMidiFilter", "MIDI-Dateien (*.mid;*.rmi)|*.mid;*.rmi"};
constexpr TResourceString SVideoFilter{
    "FileKinds.SVideoFilter",
    "Video for Windows (*.AVI)|*.AVI|Windows Media Video (*.WMV)|*.WMV|MPEG (*.MPG)|*.MPG;*.MPEG"};
constexpr TResourceString SAlleDateien{"FileKinds.SAlleDateien", "Alle Dateien"};
constexpr TResourceString SAlleBilder{"FileKinds.SAlleBilder", "Alle Bilder"};
constexpr TResourceString SAlleVideos{"FileKinds.SAlleVideos", "Alle Videos"};
constexpr TResourceString SAlleSounds{"FileKinds.SAlleSounds", "Alle Sounds und Musik"};

// The table and the filter, replaced whole under the lock so that threads
// reading them never see half a build.
struct TFileKindState {
  // Guards the three fields below; held for swaps, copies and short scans, not while settings or
  // object classes are called.
  std::mutex Lock;
  // One row per pair of extension and class, so an extension that two classes open has two
  // neighbouring rows.
  std::vector<TFileFormatInfo> Table;
  // Every extension once, in the order of the sorted string list it was gathered in.
  std::vector<std::string> Supported;
  std::string OpenFilter;
};

// Made on the first call, which C++ guards against concurrent calls, so it does not depend on the
// order in which other globals are initialized.
TFileKindState& State() {
  static TFileKindState state;
  return state;
}

// "a.b.jpg" → "JPG".
std::string UpperExtension(const std::string& fileName) {
  // The dot is dropped because the table and the filter lists hold bare extensions. A name without
  // extension gives "", which GetFileKindOfExtension answers with fkUnknown.
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return AnsiUpperCase(ext);
}

std::vector<std::string> SortedExtensionsOf(const std::string& filter) {
  std::vector<std::string> result;
  std::unique_ptr<TStringList> list = GetFilterExtensions(filter);
  for (int i = 0; list && i < list->GetCount(); ++i) result.push_back(list->Get(i));
  // GetFilterExtensions sorts in AnsiCompareText order, but the binary search in Holds compares
  // with operator<, so the list is sorted again by that. unique needs this order too, as it drops
  // only neighbouring repeats.
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

// The masks of the filters never change with the language, so the lists are
// made once from whichever texts are current then.
const std::vector<std::string>& SoundExtensions() {
  static const std::vector<std::string> list = SortedExtensionsOf(GetSoundFileFilter());
  return list;
}

const std::vector<std::string>& VideoExtensions() {
  static const std::vector<std::string> list = SortedExtensionsOf(GetVideoFileFilter());
  return list;
}

// sorted must be in operator< order and ext in upper case: the comparison is exact, so "jpg" is
// not found where "JPG" stands.
bool Holds(const std::vector<std::string>& sorted, const std::string& ext) {
  return std::binary_search(sorted.begin(), sorted.end(), ext);
}

// The first object of the program-wide settings that speaks for the main
// settings; nil when there is none.
IPtr<IMainPropertiesFileObjects> MainFileObjectSettings() {
  // Reads the live settings list; work on another thread passes its own settings to the overloads
  // that take them.
  TProgramProperties* list = GetProgramProperties();
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i)
    if (IPtr<IMainPropertiesFileObjects> settings = Query<IMainPropertiesFileObjects>(list->GetProperties(i)))
      return settings;
  return nullptr;
}

// nullptr means no preference: without settings, and for fkUnknown, which no setting covers.
// FindObjectClassForFile then takes the first class that opens the file.
const TClass* PreferredClass(IMainPropertiesFileObjects* settings, std::int32_t kind) {
  if (settings == nullptr) return nullptr;
  switch (kind) {
    case fkPicture: return settings->GetPictureObjectClass();
    case fkSound: return settings->GetSoundObjectClass();
    case fkVideo: return settings->GetVideoObjectClass();
    default: return nullptr;
  }
}

// An empty name stands for no preset and sends CreateObjectsForFile straight to the class lookup.
std::string PresetFileName(IMainPropertiesFileObjects* settings, std::int32_t kind) {
  if (settings == nullptr) return std::string();
  switch (kind) {
    case fkPicture: return settings->GetPicturePresetFileName();
    case fkSound: return settings->GetSoundPresetFileName();
    case fkVideo: return settings->GetVideoPresetFileName();
    default: return std::string();
  }
}

// Joins filter texts with "|", leaving out empty ones.
std::string JoinFilters(std::initializer_list<std::string> filters) {
  std::string result;
  for (const std::string& filter : filters) {
    // An empty text would leave two bars in a row. In "A|*.a||B|*.b" the empty part would count as
    // a description and "B" as its masks, shifting every pair behind it.
    if (filter.empty()) continue;
    if (!result.empty()) result += '|';
    result += filter;
  }
  return result;
}

// --- compare helpers ---

int Sign(long long value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Objects without the thing compared come first; two without are equal.
// Answers true with the result when at most one side has it.
bool CompareMissing(bool aHas, bool bHas, int& result) {
  if (aHas && bHas) return false;
  // With a missing and b present this is 0 - 1 = -1, so a comes first; with both missing it is 0.
  result = static_cast<int>(aHas) - static_cast<int>(bHas);
  return true;
}

// has tells an object without IFilename from one whose sort name is merely empty; only the first
// counts as missing in the compare routines.
std::string SortNameOf(TSlideShowObject* obj, bool& has) {
  IPtr<IFilename> file = Query<IFilename>(obj);
  has = bool(file);
  return file ? file->GetSortFileName() : std::string();
}

// The last-write time in the file clock's ticks; lowest for a file that
// cannot be read, so it sorts as the oldest.
long long FileTimeOf(const std::string& fileName) {
  std::error_code error;
  // The overload with error_code reports a missing or locked file through error instead of
  // throwing, so a sort is not broken off by it.
  const auto time = std::filesystem::last_write_time(fileName, error);
  if (error) return std::numeric_limits<long long>::min();
  return static_cast<long long>(time.time_since_epoch().count());
}

// An EXIF text "yyyy:mm:dd hh:nn:ss" or a date text "dd.mm.yyyy[ hh:nn[:ss]]".
bool ReadDateTime(const std::string& text, TDateTime& result) {
  if (ExifDateToDateTime(text, result)) return true;
  // The time fields start at 0, so a text with a date alone means midnight.
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The number of fields read tells the forms apart: "24.12.2010" gives 3, "24.12.2010 18:30"
  // gives 5 and "24.12.2010 18:30:05" gives 6. An hour without minutes gives 4 and is refused. A
  // character behind the seconds fills tail, makes 7 and is refused as well.
  const int fields = std::sscanf(text.c_str(), "%2d.%2d.%4d %2d:%2d:%2d%c", &day, &month, &year, &hour, &minute,
                                 &second, &tail);
  if (fields != 3 && fields != 5 && fields != 6) return false;
  // Day and month come from two-digit fields of any value, so whether they form a real date is
  // left to TryEncodeDateTime, whose answer is passed on.
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, result);
}

// The EXIF capture date in whole milliseconds: dates of the same millisecond
// compare equal, and the order stays transitive.
bool ExifMillisecondsOf(TSlideShowObject* obj, long long& ms) {
  IPtr<IMetaData> meta = Query<IMetaData>(obj);
  if (!meta) return false;
  // The values are loaded before GetValue asks for one.
  meta->Load(false);
  TDateTime date = 0;
  if (!ReadDateTime(meta->GetValue("Exif", "DateTime"), date)) return false;
  // A TDateTime counts days with the time as fraction, so 1.5 becomes 129600000 ms. Rounding to
  // whole numbers removes the tiny floating-point differences between equal times.
  ms = std::llround(date * MSecsPerDay);
  return true;
}

}  // namespace

// Goes by the name alone and does not open the file, so true means the format can hold an alpha
// channel, not that this picture has one.
bool MayHaveAlphaChannel(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  return ext == "PNG" || ext == "TGA" || ext == "PSD" || ext == "TIF" || ext == "TIFF";
}

std::int32_t GetFileKind(const std::string& fileName) { return GetFileKindOfExtension(UpperExtension(fileName)); }

std::int32_t GetFileKindOfExtension(const std::string& ext) {
  // Callers may pass any letter case, while Holds matches upper case only.
  const std::string upper = AnsiUpperCase(ext);
  if (upper.empty()) return fkUnknown;
  if (GetPictureExtensionList().IndexOf(upper) >= 0) return fkPicture;
  // The order of the tests decides where an extension stands in several lists. In the built-in
  // texts WMV is in both the sound and the video filter, so unless a picture format claims it, it
  // comes out as fkSound.
  if (Holds(SoundExtensions(), upper)) return fkSound;
  if (Holds(VideoExtensions(), upper)) return fkVideo;
  return fkUnknown;
}

std::string GetSoundFileFilter() {
  // Tracker music and MIDI are joined in here, which is why GetFileKind counts "a.mod" and "a.mid"
  // as sounds, too.
  return JoinFilters({LoadResString(SSoundFilter), LoadResString(SMusicFilter), LoadResString(SMidiFilter)});
}

std::string GetVideoFileFilter() { return LoadResString(SVideoFilter); }

// Works in two passes. The first asks each registered class for its extensions and gathers the
// union of them; the second walks the union and adds a row for each class that has the extension.
// With A opening JPG and PNG and B opening JPG, the rows are JPG-A, JPG-B, PNG-A.
void BuildExtensionClassTable() {
  // Picture formats registered after the list was first made count too.
  GetPictureExtensionList(true);

  struct TClassExtensions {
    const TSlideShowObjectClass* Class;
    std::vector<std::string> Extensions;  // upper case, sorted
  };
  std::vector<TClassExtensions> classes;
  TStringList supported;
  supported.SetSorted(true);
  // Several classes may open the same extension; a repeated Add is ignored, so the second pass
  // meets each extension once.
  supported.SetDuplicates(dupIgnore);
  if (PluginRegistry != nullptr) {
    TOwnedObject<TPlugins> plugins(PluginRegistry->GetPluginsOfClass(ClassOf<TSlideShowObject>()));
    for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
      const auto* cls = static_cast<const TSlideShowObjectClass*>(plugins->GetItem(i)->PluginClass());
      TClassExtensions entry{cls, {}};
      try {
        std::unique_ptr<TStringList> list = cls->CreateExtensionList();
        for (int j = 0; list && j < list->GetCount(); ++j) {
          // Brought to upper case because the lookups compare with the result of UpperExtension
          // character by character.
          std::string ext = AnsiUpperCase(list->Get(j));
          if (ext.empty()) continue;
          supported.Add(ext);
          // Moves the text away, so it has to come after the Add to supported.
          entry.Extensions.push_back(std::move(ext));
        }
      } catch (const std::exception&) {
        // A class that cannot list its extensions opens none.
        continue;
      }
      // Holds searches these lists by bisection in the second pass. The classes themselves stay in
      // registry order.
      std::sort(entry.Extensions.begin(), entry.Extensions.end());
      classes.push_back(std::move(entry));
    }
  }

  std::vector<TFileFormatInfo> table;
  std::vector<std::string> extensions;
  for (int i = 0; i < supported.GetCount(); ++i) {
    const std::string ext = supported.Get(i);
    extensions.push_back(ext);
    // Walking classes in registry order puts an extension's rows in that order, which makes the
    // first registered class the default in FindObjectClassForFile.
    for (const TClassExtensions& entry : classes)
      if (Holds(entry.Extensions, ext)) table.push_back({ext, entry.Class});
  }

  TFileKindState& state = State();
  // The lock is taken only for the swaps. The locals then hold the old contents and, declared
  // before the guard, are destroyed after it has let go.
  std::lock_guard<std::mutex> lock(state.Lock);
  state.Table.swap(table);
  state.Supported.swap(extensions);
}

std::vector<TFileFormatInfo> ExtensionClassTable() {
  TFileKindState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  // The return value is copied before the guard is destroyed, so the whole copy is made under the
  // lock.
  return state.Table;
}

std::unique_ptr<TStringList> SupportedExtensions() {
  std::vector<std::string> extensions;
  {
    TFileKindState& state = State();
    std::lock_guard<std::mutex> lock(state.Lock);
    // Only the copy needs the lock; the string list is filled after the block has released it.
    extensions = state.Supported;
  }
  auto list = std::make_unique<TStringList>();
  list->SetSorted(true);
  list->SetDuplicates(dupIgnore);
  for (const std::string& ext : extensions) list->Add(ext);
  return list;
}

const TClass* FindObjectClassForFile(const std::string& fileName) {
  // The temporary pointer lives until the end of the full expression, so the settings object stays
  // referenced while the other overload works with it.
  return FindObjectClassForFile(fileName, MainFileObjectSettings().get());
}

const TClass* FindObjectClassForFile(const std::string& fileName, IMainPropertiesFileObjects* settings) {
  const std::string ext = UpperExtension(fileName);
  std::vector<const TClass*> candidates;
  {
    TFileKindState& state = State();
    std::lock_guard<std::mutex> lock(state.Lock);
    // The candidates are gathered under the lock and judged after it, so the settings object is
    // called without the lock held.
    for (const TFileFormatInfo& info : state.Table)
      if (info.Ext == ext) candidates.push_back(info.ObjectClass);
  }
  if (candidates.empty()) return nullptr;
  // A preference counts only if that class opens this very extension. A preferred picture class
  // that does not list PSD is passed over for a PSD file, and the first candidate is taken.
  if (const TClass* preferred = PreferredClass(settings, GetFileKindOfExtension(ext)))
    if (std::find(candidates.begin(), candidates.end(), preferred) != candidates.end()) return preferred;
  return candidates.front();
}

TOwnedObject<TSlideShowObjectList> CreateObjectsForFile(const std::string& fileName) {
  // As in FindObjectClassForFile, the temporary keeps the settings object referenced until the
  // call is done.
  return CreateObjectsForFile(fileName, MainFileObjectSettings().get());
}

// Tries the preset of the file's kind first and the class lookup second. Each failure, including a
// std::exception from any step, ends in nullptr, so callers need to test only for that.
TOwnedObject<TSlideShowObjectList> CreateObjectsForFile(const std::string& fileName,
                                                        IMainPropertiesFileObjects* settings) {
  try {
    const std::string presetName = PresetFileName(settings, GetFileKind(fileName));
    // A preset name whose file is gone is treated like no preset.
    if (!presetName.empty() && FileExistsNoDir(presetName)) {
      TOwnedObject<TToolBoxPreset> preset(NewObject<TToolBoxPreset>());
      if (preset->LoadFromFile(presetName, false)) {
        // Has to come before ExtractObjects, so that the preset knows the file when its objects
        // are taken out.
        preset->AssignFileName(fileName);
        TOwnedObject<TSlideShowObjectList> objects = preset->ExtractObjects();
        // A preset that loads but yields no objects ends the search: the class lookup below is not
        // tried then. An empty list is turned into nullptr, so a returned list holds at least one
        // object.
        if (!objects || objects->GetCount() == 0) return nullptr;
        return objects;
      }
      // A preset that does not load is passed over.
    }

    const TClass* cls = FindObjectClassForFile(fileName, settings);
    if (cls == nullptr) return nullptr;
    TOwnedObject<TSlideShowObject> obj(CreateAs<TSlideShowObject>(cls));
    {
      // The block ends the interface reference before the object is handed to the list. An object
      // that takes no file name cannot stand for the file and is freed by its owner on return.
      IPtr<IFilename> file = Query<IFilename>(obj.get());
      if (!file) return nullptr;
      file->SetFileName(fileName);
    }
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    // The order matters: obj gives up the object only after Add has succeeded. Should Add throw,
    // obj still owns it and frees it; without the release both would own it.
    list->Add(obj.get());
    obj.release();
    return list;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void BuildOpenFileFilter() {
  const std::string pictures = BuildPictureFilter(false, false);
  const std::string videos = GetVideoFileFilter();
  const std::string sounds = GetSoundFileFilter();

  std::string everything;
  // "Alle Dateien" goes in as the description of all supported masks, so this entry lists every
  // known mask rather than "*.*". The empty third argument leaves out the "*.*" pair.
  NormalizeFileFilter(JoinFilters({pictures, videos, sounds}), LoadResString(SAlleDateien), std::string(), everything,
                      false);
  std::string allPictures, allVideos, allSounds;
  GetAllSupportedFilter(pictures, LoadResString(SAlleBilder), false, allPictures);
  GetAllSupportedFilter(videos, LoadResString(SAlleVideos), false, allVideos);
  GetAllSupportedFilter(sounds, LoadResString(SAlleSounds), false, allSounds);

  // The parts need no separator, as every pair from NormalizeFileFilter and GetAllSupportedFilter
  // already ends with "|".
  std::string filter = allPictures + allVideos + allSounds + everything;
  TFileKindState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  state.OpenFilter.swap(filter);
}

std::string OpenFileFilter() {
  TFileKindState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  return state.OpenFilter;
}

// --- compare routines ---

int CompareByTreePath(TSlideShowObject* a, TSlideShowObject* b) {
  const TPath pathA = a->GetPath();
  const TPath pathB = b->GetPath();
  int result = 0;
  // An empty path counts as having none.
  if (CompareMissing(pathA.Count() > 0, pathB.Count() > 0, result)) return result;
  const std::int32_t common = std::min(pathA.Count(), pathB.Count());
  for (std::int32_t i = 0; i < common; ++i)
    if (pathA.GetItem(i) != pathB.GetItem(i)) return pathA.GetItem(i) < pathB.GetItem(i) ? -1 : 1;
  // Reached when one path starts the other: {0, 2} against {0, 2, 1} gives 2 - 3 = -1, so the
  // parent comes before its child.
  return Sign(static_cast<long long>(pathA.Count()) - pathB.Count());
}

int CompareByFolder(TSlideShowObject* a, TSlideShowObject* b) {
  bool aHas = false, bHas = false;
  const std::string nameA = SortNameOf(a, aHas);
  const std::string nameB = SortNameOf(b, bHas);
  int result = 0;
  if (CompareMissing(aHas, bHas, result)) return result;
  // Files of one folder compare equal; their order among themselves is left to the sort.
  return Sign(AnsiCompareText(ExtractFilePath(nameA), ExtractFilePath(nameB)));
}

int CompareByFileName(TSlideShowObject* a, TSlideShowObject* b) {
  bool aHas = false, bHas = false;
  const std::string nameA = SortNameOf(a, aHas);
  const std::string nameB = SortNameOf(b, bHas);
  int result = 0;
  if (CompareMissing(aHas, bHas, result)) return result;
  // Without folder and extension "C:\x\a.jpg" and "D:\y\A.png" compare equal.
  return Sign(AnsiCompareText(StripFileExt(ExtractFileName(nameA)), StripFileExt(ExtractFileName(nameB))));
}

int CompareByFileDate(TSlideShowObject* a, TSlideShowObject* b) {
  IPtr<IFilename> fileA = Query<IFilename>(a);
  IPtr<IFilename> fileB = Query<IFilename>(b);
  int result = 0;
  if (CompareMissing(bool(fileA), bool(fileB), result)) return result;
  // The time is read from the file itself, by GetFileName, while the tie-break below goes by the
  // sort name.
  const long long timeA = FileTimeOf(fileA->GetFileName());
  const long long timeB = FileTimeOf(fileB->GetFileName());
  // The greater time gives -1, which puts newer files first. Unreadable files have the lowest time
  // and so come last, among themselves by name.
  if (timeA != timeB) return timeA > timeB ? -1 : 1;
  return CompareByFileName(a, b);
}

// The results are -1, 0 or 1, so negating is exact. It turns round everything, also the tie-break
// by name and the place of objects without a file name, which come last here.
int CompareByFileDateReverse(TSlideShowObject* a, TSlideShowObject* b) { return -CompareByFileDate(a, b); }

int CompareByExifDate(TSlideShowObject* a, TSlideShowObject* b) {
  long long msA = 0, msB = 0;
  const bool aHas = ExifMillisecondsOf(a, msA);
  const bool bHas = ExifMillisecondsOf(b, msB);
  int result = 0;
  if (CompareMissing(aHas, bHas, result)) return result;
  // Equal dates stay equal; unlike CompareByFileDate there is no tie-break by name.
  return msA < msB ? -1 : msA > msB ? 1 : 0;
}

// Objects without a readable date come last here, since their place is reversed as well.
int CompareByExifDateReverse(TSlideShowObject* a, TSlideShowObject* b) { return -CompareByExifDate(a, b); }

// --- file lists ---

void SortFileList(TStringList& list, std::uint8_t sortKind) {
  // Drops bit 7: 0x82 sorts like 2, and 0x80 like 0, not at all.
  int kind = sortKind & 0x7F;
  if (kind == 0) return;
  if (kind > 8) kind = 1;
  // Brings 5 to 8 down to 1 to 4 and remembers the direction: 7 becomes kind 3 reversed. It has to
  // follow the line above, which has already turned values over 8 into 1.
  const bool reversed = kind >= 5;
  if (reversed) kind -= 4;
  const bool byNumber = kind == 1 || kind == 3;
  const bool bareName = kind == 1 || kind == 2;

  struct TKey {
    bool HasNumber = false;
    std::int32_t Number = 0;
    std::string Name;
  };
  // One key per name, made before the sort, so that names are not taken apart again at each
  // comparison.
  std::vector<TKey> keys(static_cast<std::size_t>(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i) {
    const std::string name = list.Get(i);
    TKey& key = keys[static_cast<std::size_t>(i)];
    if (byNumber) {
      // SplitTrailingNumber works on a copy, so the name the key is made from below stays whole.
      std::string copy = name;
      key.HasNumber = SplitTrailingNumber(copy, key.Number);
    }
    key.Name = bareName ? ExtractFileName(name) : name;
  }
  // The keys are not moved along with the strings, so both indices have to mean positions from
  // before the sort.
  list.CustomSort([&](TStringList&, int index1, int index2) {
    const TKey& a = keys[static_cast<std::size_t>(index1)];
    const TKey& b = keys[static_cast<std::size_t>(index2)];
    int result = 0;
    // The number weighs more than the name: "Bild2" comes before "Bild10", and "b1" before "a2".
    // Names decide only when the numbers are equal or both are missing.
    if (byNumber && a.HasNumber != b.HasNumber)
      result = a.HasNumber ? -1 : 1;
    else if (byNumber && a.HasNumber && a.Number != b.Number)
      result = a.Number < b.Number ? -1 : 1;
    else
      result = Sign(AnsiCompareText(a.Name, b.Name));
    // Reversing also moves names without a number to the front in kinds 5 and 7. Equal names still
    // give 0.
    return reversed ? -result : result;
  });
}

// --- start-up ---

void InitializeFileKinds() { GetAfterInitialization()->Add(&BuildOpenFileFilter); }

void FinalizeFileKinds() {
  TFileKindState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  // The state object itself stays, so a later lookup finds no class and an empty filter instead of
  // a destroyed object.
  state.Table.clear();
  state.Supported.clear();
  state.OpenFilter.clear();
}
