/*
 * Holds one graphic for a picture and picks its class from a process-wide table of file
 * extensions. Loading, copying and GetBitmap all end in TakeGraphic, which swaps the owned
 * graphic, hooks its change event to the picture's and reports the change. The table sits behind a
 * mutex; listing functions work on a copy, so the lock is not held while they build their text.
 */
#include "framework/vcl/Picture.h"

#include "platform/StringConv.h"

#include <algorithm>
#include <mutex>

namespace {

class TFormatList {
public:
  // Bitmaps are entered first, so a later registration of "bmp" takes precedence in Find.
  TFormatList() { FFormats.push_back({"bmp", "Bitmaps", ClassOf<TBitmap>()}); }

  void Add(TPictureFileFormat format) {
    std::lock_guard lock(FMutex);
    FFormats.push_back(std::move(format));
  }
  void RemoveClass(TGraphicClass cls) {
    std::lock_guard lock(FMutex);
    // Descendants go too: removing a base class drops the formats of each class derived from it.
    std::erase_if(FFormats, [cls](const TPictureFileFormat& f) { return f.GraphicClass->InheritsFrom(cls); });
  }
  TGraphicClass Find(std::string_view extension) {
    std::lock_guard lock(FMutex);
    // Searched from the back so that the latest registration of an extension wins; once its class
    // is removed, an earlier one answers again.
    for (auto it = FFormats.rbegin(); it != FFormats.rend(); ++it)
      if (SameText(it->Extension, extension)) return it->GraphicClass;
    return nullptr;
  }
  std::vector<TPictureFileFormat> Copy() {
    std::lock_guard lock(FMutex);
    return FFormats;
  }

private:
  std::mutex FMutex;
  std::vector<TPictureFileFormat> FFormats;
};

TFormatList& Formats() {
  // Built on first call, so formats can be registered during static initialisation of other units.
  static TFormatList list;
  return list;
}

std::string_view WithoutDot(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  return extension;
}

// The formats of the class and its descendants, each extension once with its
// latest description, in the order of first registration.
std::vector<TPictureFileFormat> FormatsOf(TGraphicClass graphicClass) {
  std::vector<TPictureFileFormat> result;
  for (const TPictureFileFormat& format : Formats().Copy()) {
    if (graphicClass && !format.GraphicClass->InheritsFrom(graphicClass)) continue;
    auto same = std::find_if(result.begin(), result.end(),
                             [&](const TPictureFileFormat& f) { return SameText(f.Extension, format.Extension); });
    // Overwriting in place keeps the position: bmp, jpg, then bmp again gives the new bmp before
    // jpg.
    if (same != result.end())
      *same = format;
    else
      result.push_back(format);
  }
  return result;
}

std::string MaskOf(const std::vector<TPictureFileFormat>& formats) {
  std::string mask;
  for (const TPictureFileFormat& format : formats) {
    if (!mask.empty()) mask += ';';
    mask += "*." + LowerCase(format.Extension);
  }
  return mask;
}

}  // namespace

TPicture::~TPicture() = default;

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  FGraphic = std::move(graphic);
  // Hooked only now, so changes made while a graphic was being loaded or copied are not reported;
  // the swap itself gives one notification, also for nullptr.
  if (FGraphic) FGraphic->OnChange = [this](TObject* sender) { Changed(sender); };
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* graphic) {
  if (graphic == nullptr) {
    TakeGraphic(nullptr);
    return;
  }
  // Setting the graphic already held does nothing and sends no notification.
  if (graphic == FGraphic.get()) return;
  // The copy is made from the source's run-time class, and the caller keeps its own object. If
  // Assign raises, the old graphic is still in place.
  std::unique_ptr<TGraphic> copy(CreateAs<TGraphic>(graphic->ClassType()));
  copy->Assign(graphic);
  TakeGraphic(std::move(copy));
}

TBitmap* TPicture::GetBitmap() {
  // A graphic of another class is discarded for a new bitmap, so this getter can change the
  // picture and fire OnChange.
  if (!FGraphic || !FGraphic->InheritsFrom(ClassOf<TBitmap>()))
    TakeGraphic(std::unique_ptr<TGraphic>(NewObject<TBitmap>()));
  return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& fileName) {
  std::string extension;
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a directory: "/a.b/c" has its dot at 2 and slash at 4,
  // so the extension stays empty and the load raises.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) extension = fileName.substr(dot + 1);
  const TGraphicClass cls = FindGraphicClass(extension);
  if (cls == nullptr) throw EInvalidGraphic("Unbekannte Erweiterung der Bilddatei (." + extension + ")");
  std::unique_ptr<TGraphic> graphic(CreateAs<TGraphic>(cls));
  graphic->LoadFromFile(fileName);
  TakeGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    SetGraphic(nullptr);
  } else if (source->InheritsFrom(ClassOf<TPicture>())) {
    if (source != this) SetGraphic(static_cast<TPicture*>(source)->GetGraphic());
  } else if (source->InheritsFrom(ClassOf<TGraphic>())) {
    SetGraphic(static_cast<TGraphic*>(source));
  } else {
    TPersistent::Assign(source);
  }
}

void TPicture::AssignTo(TPersistent* dest) {
  // The graphic must be of dest's class or a descendant; otherwise, or without a graphic, the base
  // raises EConvertError.
  if (FGraphic && FGraphic->InheritsFrom(dest->ClassType()))
    dest->Assign(FGraphic.get());
  else
    TPersistent::AssignTo(dest);
}

void TPicture::Changed(TObject* /*sender*/) {
  if (OnChange) OnChange(this);
}

void TPicture::RegisterFileFormat(std::string_view extension, const std::string& description,
                                  TGraphicClass graphicClass) {
  // Find's callers and RemoveClass rely on this check: table entries have a non-null class derived
  // from TGraphic.
  if (graphicClass == nullptr || !graphicClass->InheritsFrom(ClassOf<TGraphic>()))
    throw EInvalidGraphic("Keine Grafikklasse für die Erweiterung " + std::string(extension));
  Formats().Add({std::string(WithoutDot(extension)), description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  if (graphicClass) Formats().RemoveClass(graphicClass);
}

TGraphicClass TPicture::FindGraphicClass(std::string_view extension) {
  extension = WithoutDot(extension);
  if (extension.empty()) return nullptr;
  return Formats().Find(extension);
}

std::vector<TPictureFileFormat> TPicture::FileFormats() { return Formats().Copy(); }

std::string GraphicFilter(TGraphicClass graphicClass) {
  const std::vector<TPictureFileFormat> formats = FormatsOf(graphicClass);
  if (formats.empty()) return "";
  const std::string all = MaskOf(formats);
  // With only the built-in format this gives "Alle (*.bmp)|*.bmp|Bitmaps (*.bmp)|*.bmp".
  std::string filter = "Alle (" + all + ")|" + all;
  for (const TPictureFileFormat& format : formats) {
    const std::string mask = "*." + LowerCase(format.Extension);
    filter += "|" + format.Description + " (" + mask + ")|" + mask;
  }
  return filter;
}

std::string GraphicFileMask(TGraphicClass graphicClass) { return MaskOf(FormatsOf(graphicClass)); }

std::string GraphicExtension(TGraphicClass graphicClass) {
  // Matches the exact class, not descendants, and takes the earliest registration, whereas Find
  // takes the latest.
  for (const TPictureFileFormat& format : Formats().Copy())
    if (format.GraphicClass == graphicClass) return format.Extension;
  return "";
}
