/*
 * Connects a picture file to the slideshow object that shows it: resolves the name, loads the
 * picture, turns it into a bitmap and makes the thumbnail. TPictureFileData holds the name and the
 * picture and works by calling back into its owner, FOwner. For playback FillStage queues a load
 * step and a bitmap step, and ExecuteStep runs them; the second needs the Picture the first one
 * left. PrepareOutput does both in one call. The extension list and the dialog filter are built
 * from the registered graphic classes.
 */
#include "slideshow/PicSlideShowObject.h"

#include "framework/Bitmap32Types.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/ModuleInstance.h"
#include "framework/StreamImp.h"
#include "framework/Plugins.h"
#include "framework/StringListImp.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/FileFormatList.h"
#include "pictures/GraphicEx.h"
#include "pictures/MetaDataInt.h"
#include "platform/StringConv.h"
#include "slideshow/Benchmark.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/ThumbnailProperties.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr TResourceString SAlleBilder{"PicSlideShowObject.SAlleBilder", "Alle Bilder"};
constexpr TResourceString SAlleDateien{"PicSlideShowObject.SAlleDateien", "Alle Dateien (*.*)|*.*"};
constexpr TResourceString SNoFileAssigned{
    "PicSlideShowObject.SNoFileAssigned",
    "Diesem Bild ist keine Datei zugeordnet. Klicken Sie in den Eigenschaften des Bildes auf das Ordnersymbol und "
    "wählen Sie eine neue Datei aus."};
constexpr TResourceString SFileNotFound{
    "PicSlideShowObject.SFileNotFound",
    "Dieses Bild ist der Datei %s zugeordnet, die nicht gefunden werden konnte. Sie können die Datei suchen. "
    "Klicken Sie dazu einfach mit der rechten Maustaste auf das Bild in der Bilderliste und wählen dann "
    "\"Suchpfad ändern\"."};

// The file versions of the older metadata forms.
constexpr std::int32_t kLastStoredMetaDataVersion = 775;
constexpr std::int32_t kLastEmptyMetaDataVersion = 768;
// Change code of a new file name.
constexpr std::uint16_t ccFileName = 40;

// Decides whether SetFileName reloads the metadata; Read does so whatever the value.
std::atomic<bool> gMetaDataSwitch{true};

// The cast is needed because std::toupper is undefined for negative values other than EOF, and
// bytes of UTF-8 text can be negative in a plain char.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Empty parts are kept, so positions stay meaningful: "a||b" gives "a", "" and "b". An empty text
// gives one empty part, so the result is never empty.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

IPtr<IStringList> ListOf(const std::string& name) {
  IPtr<IStringList> list(NewObject<TInterfacedStringList>());
  list->Add(name);
  return list;
}

// A local static is made on the first call, so the lock is ready even if another static
// initialiser asks for the list.
std::mutex& ExtensionListLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TStringList>& ExtensionListHolder() {
  static std::unique_ptr<TStringList> list;
  return list;
}

}  // namespace

void SetPictureMetaDataSwitch(bool value) { gMetaDataSwitch = value; }
bool GetPictureMetaDataSwitch() { return gMetaDataSwitch; }

// --- extension list and filter ---

TStringList& GetPictureExtensionList(bool refresh) {
  // Held while the list is built, so two first callers cannot both fill it. It is released on
  // return; the reference handed out is not covered by it.
  std::lock_guard<std::mutex> lock(ExtensionListLock());
  std::unique_ptr<TStringList>& list = ExtensionListHolder();
  if (list && !refresh) return *list;
  std::vector<std::string> extensions;
  for (const std::string& mask : Split(GraphicFileMask(ClassOf<TGraphic>()), ';')) {
    std::string ext = mask;
    // rfind with position 0 tests only the start of the mask: "*.jpg" becomes "jpg" here and "JPG"
    // below.
    if (ext.rfind("*.", 0) == 0) ext = ext.substr(2);
    ext = Upper(ext);
    if (ext.empty() || ext == "SCR") continue;
    extensions.push_back(ext);
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(extensions.begin(), extensions.end());
  extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
  // A refresh clears and refills the same list object, so references from earlier calls still
  // point to the list, now with the new contents.
  if (!list) list = std::make_unique<TStringList>();
  list->Clear();
  for (const std::string& ext : extensions) list->Add(ext);
  return *list;
}

std::unique_ptr<TStringList> CopyPictureExtensionList() {
  TStringList& list = GetPictureExtensionList(false);
  // Locked only after GetPictureExtensionList has returned, since that call takes the same mutex
  // and std::mutex must not be locked twice by one thread.
  std::lock_guard<std::mutex> lock(ExtensionListLock());
  auto copy = std::make_unique<TStringList>();
  for (int i = 0; i < list.GetCount(); ++i) copy->Add(list.Get(i));
  return copy;
}

std::string BuildPictureFilter(bool allPictures, bool allFiles) {
  std::string filter = GraphicFilter(ClassOf<TGraphic>());
  // Line breaks are removed before splitting; otherwise they would stay in the descriptions and
  // masks and disturb the comparisons below.
  filter.erase(std::remove_if(filter.begin(), filter.end(), [](char c) { return c == '\r' || c == '\n'; }),
               filter.end());
  const std::vector<std::string> parts = Split(filter, '|');
  struct TPair {
    std::string Description, Mask;
  };
  std::vector<TPair> pairs;
  // The first pair is the combined one.
  for (std::size_t i = 2; i + 1 < parts.size(); i += 2) pairs.push_back({parts[i], parts[i + 1]});
  // Merging below compares a pair only with the entry before it, so it depends on this order to
  // bring equal names together. The mask breaks ties, which keeps the result the same on each run.
  std::sort(pairs.begin(), pairs.end(), [](const TPair& a, const TPair& b) {
    return a.Description != b.Description ? a.Description < b.Description : a.Mask < b.Mask;
  });
  std::vector<TPair> unique;
  for (const TPair& pair : pairs) {
    // Masks are compared without regard to case, so "*.JPG" after "*.jpg" is dropped. The pair
    // that sorts first keeps its description.
    const bool seen = std::any_of(unique.begin(), unique.end(),
                                  [&](const TPair& other) { return Upper(other.Mask) == Upper(pair.Mask); });
    if (!seen) unique.push_back(pair);
  }
  // The description without its last bracket and the spaces before it: "Bitmap (*.bmp)" gives
  // "Bitmap". A description without a bracket loses only trailing spaces.
  const auto stem = [](const std::string& description) {
    const std::size_t at = description.rfind('(');
    std::string text = at == std::string::npos ? description : description.substr(0, at);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::vector<TPair> merged;
  for (const TPair& pair : unique) {
    // "Bitmap (*.bmp)" and "Bitmap (*.dib)" become "Bitmap (*.bmp;*.dib)" with the mask
    // "*.bmp;*.dib". The rebuilt description has the same stem, so a third pair of that name can
    // join too.
    if (!merged.empty() && stem(merged.back().Description) == stem(pair.Description)) {
      TPair& last = merged.back();
      last.Mask += ";" + pair.Mask;
      last.Description = stem(pair.Description) + " (" + last.Mask + ")";
    } else {
      merged.push_back(pair);
    }
  }
  std::string result;
  if (allPictures) {
    std::string all;
    // The combined mask is rebuilt from the merged pairs, so a mask dropped as a duplicate does
    // not appear twice in it.
    for (const TPair& pair : merged) all += (all.empty() ? "" : ";") + pair.Mask;
    result = LoadResString(SAlleBilder) + "|" + all;
  }
  for (const TPair& pair : merged) {
    if (!result.empty()) result += '|';
    result += pair.Description + "|" + pair.Mask;
  }
  if (allFiles) {
    if (!result.empty()) result += '|';
    result += LoadResString(SAlleDateien);
  }
  return result;
}

// --- shared picture-file behaviour ---

std::string TPictureFileData::GetFileName() { return FOwner->ResolveFileName(FileName); }

// An unchanged name returns False and leaves thumbnail, metadata and change notice alone.
// Otherwise the name is stored first, so whatever the following calls ask of this object is
// answered with the new file.
bool TPictureFileData::SetFileName(const std::string& name) {
  if (name == FileName) return false;
  FileName = name;
  FOwner->FreeThumbnail();
  if (gMetaDataSwitch) FOwner->LoadMetaData(true);
  FOwner->DoChange(ccFileName, nullptr);
  return true;
}

// The list holds exactly one entry: the resolved name, or the stored one when it does not resolve.
// That entry is empty when no file is assigned.
IPtr<IStringList> TPictureFileData::GetFileNames() {
  const std::string resolved = GetFileName();
  return ListOf(resolved.empty() ? FileName : resolved);
}

// The old name may be given in its stored or its resolved form. Unlike SetFileName this neither
// reloads metadata nor calls DoChange; it only invalidates the thumbnail.
void TPictureFileData::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  if (oldName != FileName && oldName != GetFileName()) return;
  FileName = newName;
  FOwner->InvalidateThumbnail();
}

IPtr<IStringList> TPictureFileData::GetStoredFileNames() { return ListOf(FileName); }

// Unlike GetFileNames there is no fallback: a name that does not resolve gives an empty list.
IPtr<IStringList> TPictureFileData::GetResolvedFileNames() {
  IPtr<IStringList> list(NewObject<TInterfacedStringList>());
  const std::string resolved = GetFileName();
  if (!resolved.empty()) list->Add(resolved);
  return list;
}

std::string TPictureFileData::GetDisplayName() { return ExtractFileName(FileName); }

std::string TPictureFileData::GetLongDisplayName() { return "Bild: " + GetFileName(); }

// Picture is not copied; the target keeps whatever it has loaded itself.
void TPictureFileData::Assign(const TPictureFileData& source) {
  FileName = source.FileName;
  StoredMetaData = source.StoredMetaData;
}

// Only the name is written, which is what Read expects from file versions above 775. Anything
// added here needs a matching version check there.
bool TPictureFileData::Write(TOrvStreamWinTypes* stream) {
  stream->WriteString(FileName);
  return true;
}

void TPictureFileData::Read(TOrvStreamWinTypes* stream) {
  FileName.clear();
  FileName = stream->GetString();
  // Newer files end after the name. Up to version 775 a byte follows, and if it is 1, two nested
  // sub-chunks.
  if (stream->GetFileVersion() > kLastStoredMetaDataVersion) return;
  // The file's own metadata is loaded first, so the stored values set below replace it and not the
  // other way round.
  FOwner->LoadMetaData(true);
  StoredMetaData = stream->GetByte();
  if (StoredMetaData != 1) return;
  stream->BeginReadSubChunk();
  const std::int32_t inner = stream->BeginReadSubChunk();
  // Versions 769 to 775 hold three strings here. Version 768 and older, or an empty inner chunk,
  // hold none to read, but both sub-chunks are still closed below.
  if (stream->GetFileVersion() > kLastEmptyMetaDataVersion && inner > 0) {
    // All three strings are read before any target is looked up, so the stream position does not
    // depend on which targets the owner offers.
    const std::string exif = stream->GetString();
    const std::string iptc = stream->GetString();
    const std::string comment = stream->GetString();
    IPtr<IInterface> container;
    if (FOwner->GetContainer(IIDOf<IExifDataTarget>(), container))
      if (IPtr<IExifDataTarget> target = Query<IExifDataTarget>(container)) target->SetExifData(exif);
    // Released before the variable serves as output again, so the previous target is not carried
    // over into the next lookup.
    container = nullptr;
    if (FOwner->GetContainer(IIDOf<IIPTCDataTarget>(), container))
      if (IPtr<IIPTCDataTarget> target = Query<IIPTCDataTarget>(container)) target->SetIPTCData(iptc);
    container = nullptr;
    if (FOwner->GetContainer(IIDOf<IJPEGCommentTarget>(), container))
      if (IPtr<IJPEGCommentTarget> target = Query<IJPEGCommentTarget>(container)) target->SetJPEGComment(comment);
  }
  stream->EndReadSubChunk();
  stream->EndReadSubChunk();
}

// Adds the load step (1) and the bitmap step (2) to the owner's initialization list, the same
// numbers ExecuteStep handles. Without a list nothing is planned; without a benchmark the fixed
// estimates 500 and 50 are used.
void TPictureFileData::FillStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  TSlideShowObjectInitializationList* list = FOwner->GetInitializationList();
  if (list == nullptr) return;
  TBenchmark* benchmark = target != nullptr ? target->GetBenchmark() : nullptr;
  // A single stage is added when asked for by number. With isAllStages only stages beyond the
  // list's current one are added: if the list stands at 1, step 1 is left out and step 2 is added.
  const auto wanted = [&](std::int32_t number) {
    return stage == number || (stage == isAllStages && list->GetStage() < number);
  };
  if (wanted(1)) {
    std::int64_t estimate = 500;
    if (benchmark != nullptr)
      estimate = benchmark->EstimateCost("LoadFile", CreateFileSizeBenchmarkValue(GetFileName()), 500);
    list->Add(NewObject<TSlideShowObjectInitialization>(1, 1, ClampCost(estimate)));
  }
  if (wanted(2)) {
    // The size counts as 0 by 0 while no picture is loaded, which is the case when both steps are
    // planned before step 1 has run.
    std::int64_t estimate = 50;
    if (benchmark != nullptr)
      estimate = benchmark->EstimateCost(
          "Pic2Bmp", CreatePicSizeBenchmarkValue(Picture ? Picture->GetWidth() : 0, Picture ? Picture->GetHeight() : 0),
          50);
    list->Add(NewObject<TSlideShowObjectInitialization>(2, 2, ClampCost(estimate)));
  }
}

// A key other than 1 or 2 sets handled to False and returns True, so an unknown step does not
// count as a failure.
bool TPictureFileData::ExecuteStep(TSlideShowPlayerInterface* target, std::int32_t key, bool& handled) {
  handled = key == 1 || key == 2;
  if (!handled) return true;
  TBenchmark* benchmark = target != nullptr ? target->GetBenchmark() : nullptr;
  TStopWatch watch;
  if (key == 1) {
    const bool ok = FOwner->LoadPicture(FileName, nullptr, false, Picture);
    // Only successful loads are recorded; a quick failure would otherwise pull later estimates for
    // "LoadFile" down.
    if (ok && benchmark != nullptr) {
      auto value = CreateFileSizeBenchmarkValue(GetFileName());
      value->Cost = watch.GetTime();
      benchmark->Record("LoadFile", std::move(value));
    }
    return ok;
  }
  // Size and presence are noted before the conversion, so the benchmark record does not depend on
  // what Picture holds afterwards.
  const std::int32_t width = Picture ? Picture->GetWidth() : 0;
  const std::int32_t height = Picture ? Picture->GetHeight() : 0;
  TOwnedObject<TBitmap32Imp> bitmap;
  const bool hadPicture = Picture != nullptr;
  const bool ok = FOwner->AssignPictureBitmap(Picture, true, bitmap);
  // Without a picture the object's current bitmap stays. With one, the new bitmap is handed over
  // even if the conversion reported failure.
  if (hadPicture) FOwner->SetBitmap(std::move(bitmap));
  if (ok && hadPicture && benchmark != nullptr) {
    auto value = CreatePicSizeBenchmarkValue(width, height);
    value->Cost = watch.GetTime();
    benchmark->Record("Pic2Bmp", std::move(value));
  }
  return ok;
}

// Loads, converts and prepares in one go. A load already known to have failed is not tried again,
// and a failed load still returns True; False is left for errors in the later steps.
bool TPictureFileData::PrepareOutput(TBitmap32*) {
  bool ok = !FOwner->GetLoadFailed() && FOwner->LoadPicture(FileName, nullptr, false, Picture);
  if (ok) {
    TOwnedObject<TBitmap32Imp> bitmap;
    ok = FOwner->AssignPictureBitmap(Picture, false, bitmap);
    if (ok) {
      // The bitmap goes to the owner only after PrepareBitmap has worked on it, because the move
      // leaves the local holder without it.
      ok = FOwner->PrepareBitmap(TRect{}, 0, true, bitmap);
      FOwner->SetBitmap(std::move(bitmap));
    }
  }
  return ok || FOwner->GetLoadFailed();
}

// Nothing to read ahead when the picture is already there or its load has failed; the caller then
// gets nullptr.
std::unique_ptr<TOutputReading> TPictureFileData::CreateOutputReading() {
  if (Picture || FOwner->GetLoadFailed()) return nullptr;
  return FOwner->CreatePictureReading(FileName);
}

// A reading of another kind is ignored, and so is one that arrives when a picture has been loaded
// in the meantime, so the existing Picture is not replaced.
void TPictureFileData::TakeOutputReading(TOutputReading& reading) {
  if (auto* read = dynamic_cast<TPictureReading*>(&reading); read != nullptr && !Picture)
    FOwner->TakePictureReading(*read, Picture);
}

bool TPictureFileData::MakeThumbnail(TThumbnailInfo* info) {
  auto* slideInfo = info != nullptr && info->InheritsFrom(ClassOf<TSlideShowThumbnailInfo>())
                        ? static_cast<TSlideShowThumbnailInfo*>(info)
                        : nullptr;
  TThumbnailHelper* data = FOwner->GetThumbnailData();
  // The old thumbnail and failure text go first, so each early return below leaves neither a stale
  // image nor a stale reason.
  data->Clear();
  data->SetFailure({});
  if (slideInfo == nullptr) return false;
  TThumbnailProperties* settings = slideInfo->Settings();
  // Resolved against the document name carried in the info, not through the owner as GetFileName
  // does. IsThumbnailValid resolves the same way, so both compare the same name.
  const std::string resolved = ::ResolveFileName(FileName, slideInfo->DocumentFileName);
  if (resolved.empty()) return false;
  // A picture of its own: the object's Picture belongs to the main thread.
  TOwnedObject<TPicture> picture;
  if (!FOwner->LoadPicture(resolved, settings, true, picture)) {
    // The catalog tells why its cell shows the failure.
    data->SetFailure(FOwner->GetLoadFailure());
    return false;
  }
  TBitmap* bitmap = picture->GetBitmap();
  if (bitmap == nullptr) return false;
  const std::int32_t width = settings->GetThumbnailWidth();
  const std::int32_t height = settings->GetThumbnailHeight();
  // The cast is unchecked: the owner's thumbnail data must be a TPictureThumbnailHelper.
  auto* pictureData = static_cast<TPictureThumbnailHelper*>(data);
  const bool made = pictureData->CreateThumbnail(bitmap, settings->JpegSaver(), width, height);
  // The stamp records file and requested size, which IsThumbnailValid checks later. It is set only
  // on success, so a failed attempt is not marked as current.
  if (made) data->UpdateStamp(resolved, width, height);
  return made;
}

// A thumbnail is current only for the same resolved file and the same configured size, so changing
// the thumbnail width or height makes existing ones invalid.
bool TPictureFileData::IsThumbnailValid(TThumbnailInfo* info, TThumbnailHelper* thumbnail) {
  if (thumbnail == nullptr) return false;
  auto* slideInfo = info != nullptr && info->InheritsFrom(ClassOf<TSlideShowThumbnailInfo>())
                        ? static_cast<TSlideShowThumbnailInfo*>(info)
                        : nullptr;
  if (slideInfo == nullptr) return false;
  const std::string resolved = ::ResolveFileName(FileName, slideInfo->DocumentFileName);
  return thumbnail->IsCurrent(resolved, slideInfo->Settings()->GetThumbnailWidth(),
                              slideInfo->Settings()->GetThumbnailHeight());
}

bool TPictureFileData::IsStillPicture() {
  // Movie files are pictures of the video class; until that class is
  // registered every picture file is a still.
  return true;
}

// Centres a message in the rectangle: a hint when no file is assigned, the file name when it
// resolves, or else a not-found text. A known load failure is added on a line of its own.
void TPictureFileData::DrawPlaceholderText(TBitmap32* target, const TRect& rect) {
  std::string text;
  if (FileName.empty())
    text = LoadResString(SNoFileAssigned);
  else if (!GetFileName().empty())
    text = ExtractFileName(FileName);
  else
    text = LoadResString(SFileNotFound, FileName);
  // A picture that did not load says why under its name.
  if (FOwner->GetLoadFailed() && !FOwner->GetLoadFailure().empty()) text += "\n" + FOwner->GetLoadFailure();
  const std::u16string wide = Utf8ToUtf16(text);
  // The font belongs to the target and is used by others, so its colour is put back on the normal
  // path and when drawing throws.
  const TColor savedColor = target->Font().Color;
  try {
    // Ten pixels are kept free on both sides: a rectangle from 0 to 200 leaves 10 to 190. At a
    // width of 20 or less nothing is drawn, and the colour has not been changed yet.
    TRect measure = Rect(rect.Left + 10, rect.Top, rect.Right - 10, rect.Bottom);
    if (measure.Right <= measure.Left) return;
    // DT_CALCRECT draws nothing; it adjusts measure to the height of the wrapped text.
    target->Textout(measure, DT_WORDBREAK | DT_CENTER | DT_CALCRECT, wide);
    const std::int32_t textHeight = measure.Bottom - measure.Top;
    // With a height of 100 and text 30 high, the text starts 35 below the top. Text higher than
    // the rectangle gives a negative offset and starts above it.
    const std::int32_t top = rect.Top + (rect.Height() - textHeight) / 2;
    const TRect box = Rect(rect.Left + 10, top, rect.Right - 10, top + textHeight);
    // A black outline keeps the white text readable on any picture.
    target->Font().Color = 0x000000;
    // Draws the text at the eight neighbouring pixel offsets; the centre is left for the white
    // text, which must come last to lie on top.
    for (std::int32_t dy = -1; dy <= 1; ++dy)
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        TRect shifted = Rect(box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy);
        target->Textout(shifted, DT_WORDBREAK | DT_CENTER, wide);
      }
    target->Font().Color = 0xFFFFFF;
    TRect white = box;
    target->Textout(white, DT_WORDBREAK | DT_CENTER, wide);
  } catch (...) {
    target->Font().Color = savedColor;
    throw;
  }
  target->Font().Color = savedColor;
}

// Converts the picture again only when the placement's size differs from the bitmap's. Moving the
// object without resizing it therefore keeps the bitmap. Without picture, bitmap or editor there
// is nothing to do.
void TPictureFileData::EditorChanged() {
  TPreviewEditorBase* editor = FOwner->Editor();
  if (!Picture || FOwner->GetBitmap() == nullptr || editor == nullptr) return;
  TRect placed;
  FOwner->GetPlacementRect(FOwner->GetBitmap()->Width(), FOwner->GetBitmap()->Height(), placed);
  if (placed.Width() != FOwner->GetBitmap()->Width() || placed.Height() != FOwner->GetBitmap()->Height()) {
    TOwnedObject<TBitmap32Imp> bitmap;
    if (FOwner->AssignPictureBitmap(Picture, false, bitmap)) FOwner->SetBitmap(std::move(bitmap));
  }
}

// --- TPicSlideShowObject ---

TPicSlideShowObject::TPicSlideShowObject() = default;

// The file data is copied only from another TPicSlideShowObject; from other sources only the
// inherited part is taken over.
void TPicSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  if (source->InheritsFrom(ClassOf<TPicSlideShowObject>()))
    FData.Assign(static_cast<TPicSlideShowObject*>(source)->FData);
}

// Any exception while loading or scaling becomes a plain False, so one bad file does not stop the
// caller.
bool TPicSlideShowObject::MakeThumbnail(TThumbnailInfo* info) {
  try {
    return FData.MakeThumbnail(info);
  } catch (...) {
    return false;
  }
}

// --- TExtPicSlideShowObject ---

TExtPicSlideShowObject::TExtPicSlideShowObject() = default;

void TExtPicSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  if (source->InheritsFrom(ClassOf<TExtPicSlideShowObject>()))
    FData.Assign(static_cast<TExtPicSlideShowObject*>(source)->FData);
}

namespace {

// The effects badge, kept once it loaded; nil while the module has none.
const TBitmap32Imp* ExtPicBadge(TModuleHandle module) {
  // The lock covers both loading and the check, so the badge is loaded by one thread at a time. A
  // failed attempt is not remembered; the next call tries again.
  static std::mutex lock;
  static TOwnedObject<TBitmap32Imp> badge;
  std::lock_guard<std::mutex> guard(lock);
  if (badge) return badge.get();
  try {
    TOwnedObject<TResourceStreamImp> bytes(NewObject<TResourceStreamImp>());
    if (!bytes->LoadFromResourceName(module, "TExtPicSlideShowObjectThumbnailBitmapFX", "PNG")) return nullptr;
    // The format list is asked when it exists; otherwise TPicture's own lookup finds the PNG
    // class.
    TGraphicClass cls =
        PictureFormats ? PictureFormats->GraphicClassFromExtension("png") : TPicture::FindGraphicClass("png");
    if (cls == nullptr) return nullptr;
    TOwnedObject<TGraphic> graphic(CreateAs<TGraphic>(cls));
    TOwnedObject<TStream> stream(NewObject<TMemoryStream>());
    std::vector<char> buffer(static_cast<std::size_t>(bytes->GetSize()));
    if (!buffer.empty()) bytes->Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    stream->WriteBuffer(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    // Writing left the position at the end; without the rewind the graphic would find no data to
    // read.
    stream->Seek(0, soBeginning);
    graphic->LoadFromStream(stream.get());
    badge.reset(NewObject<TBitmap32Imp>());
    badge->Assign(graphic.get());
    // An empty bitmap counts as not loaded, so it is neither returned nor kept.
    if (badge->Empty()) badge.reset();
  } catch (...) {
    badge.reset();
  }
  return badge.get();
}

}  // namespace

TOwnedObject<TBitmap32Imp> TExtPicSlideShowObject::GetThumbnailBitmap(std::int32_t width, std::int32_t height) {
  TOwnedObject<TBitmap32Imp> thumbnail = Inherited::GetThumbnailBitmap(width, height);
  if (!thumbnail) return thumbnail;
  // The address of the class tells which module holds it, and the badge is looked up in that
  // module's resources. Without a badge the inherited thumbnail is returned unchanged.
  if (const TBitmap32Imp* badge = ExtPicBadge(ModuleHandleOfAddress(ClassType()))) {
    // A copy: the shared badge keeps its own settings.
    TBitmap32Imp copy;
    copy.Assign(static_cast<TPersistent*>(const_cast<TBitmap32Imp*>(badge)));
    copy.SetDrawMode(dmBlend);
    // The badge is drawn at half size in the upper left corner: one of 64 by 64 covers 32 by 32
    // pixels.
    thumbnail->Draw(Rect(0, 0, copy.Width() / 2, copy.Height() / 2), Rect(0, 0, copy.Width(), copy.Height()), &copy);
  }
  return thumbnail;
}

// --- registration ---

void RegisterPicSlideShowObjectClasses() {
  // Both classes are registered by class, but only the extended one is also a plugin. Without a
  // plugin registry that part is skipped.
  RegisterClass(ClassOf<TPicSlideShowObject>());
  RegisterClass(ClassOf<TExtPicSlideShowObject>());
  if (PluginRegistry) PluginRegistry->RegisterPlugin(ClassOf<TExtPicSlideShowObject>());
}

// Undoes the registration in reverse order, so the plugin entry is gone before its class is.
void UnregisterPicSlideShowObjectClasses() {
  if (PluginRegistry) PluginRegistry->UnregisterPlugin(ClassOf<TExtPicSlideShowObject>());
  UnRegisterClass(ClassOf<TExtPicSlideShowObject>());
  UnRegisterClass(ClassOf<TPicSlideShowObject>());
}
