/*
 * Brings picture data from files, streams and module resources into one contiguous block of
 * memory, decodes it there, reports progress on the way, and keeps the list that ties file
 * extensions to graphic classes. Loads by file, stream or resource meet in LoadFrom, which hands
 * the block to LoadImage; the queries for image properties go to ReadInfo in the same way. The
 * block is only lent for the call. Progress runs through a stack of nested sections whose shares
 * multiply down to one overall fraction, so BeginProgress comes first and StartSection and
 * FinishSection pair up. PictureFormats exists only between the first InitializeGraphicEx and the
 * FinalizeGraphicEx that matches it.
 */
#include "pictures/GraphicEx.h"

#include "framework/Localizer.h"
#include "framework/vcl/Icon.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/Stream.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/AutodeskGraphic.h"
#include "pictures/CUTGraphic.h"
#include "pictures/GEDGraphic.h"
#include "pictures/GIFGraphic.h"
#include "pictures/PCDGraphic.h"
#include "pictures/PCXGraphic.h"
#include "pictures/PNGGraphic.h"
#include "pictures/PPMGraphic.h"
#include "pictures/PSDGraphic.h"
#include "pictures/PSPGraphic.h"
#include "pictures/RLAGraphic.h"
#include "pictures/SGIGraphic.h"
#include "pictures/TIFFGraphic.h"
#include "pictures/TargaGraphic.h"
#include "platform/ModuleResources.h"

#include <QByteArray>
#include <QResource>
#include <QString>

#include <algorithm>
#include <cmath>

// --- texts ---

std::string GraphicExText(std::string_view text, std::string_view first, std::string_view second) {
  // The text is scanned once and inserted arguments are not scanned again, so a %s inside an
  // argument stays as it is. "%s: %s" with "a.tif" and "defekt" gives "a.tif: defekt".
  std::string result;
  result.reserve(text.size() + first.size() + second.size());
  const std::string_view arguments[] = {first, second};
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An empty argument still uses up its %s. A third %s, a percent sign before another letter and
    // one at the very end are copied unchanged.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && used < std::size(arguments)) {
      result += arguments[used++];
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

// Does not return. The message is built as a string of its own, so the views need to live no
// longer than this call.
void GraphicExError(std::string_view text, std::string_view first, std::string_view second) {
  throw EInvalidGraphic(GraphicExText(text, first, second));
}

// The looked-up text is needed only until the inner call returns, because the result is a new
// string.
std::string GraphicExText(const TResourceString& text, std::string_view first, std::string_view second) {
  return GraphicExText(LoadResString(text), first, second);
}

void GraphicExError(const TResourceString& text, std::string_view first, std::string_view second) {
  GraphicExError(LoadResString(text), first, second);
}

// --- the file read whole ---

namespace {

// Puts a stream back where it was, also when reading it failed.
class TPositionKeeper {
public:
  // Notes the position at construction, so the keeper has to be made before the first Seek or
  // Read.
  explicit TPositionKeeper(TStream* stream) : FStream(stream), FPosition(stream->GetPosition()) {}
  ~TPositionKeeper() {
    try {
      // A negative position is no place to go back to; the stream then stays where the reading
      // left it.
      if (FPosition >= 0) FStream->Seek(FPosition, soBeginning);
    } catch (...) {
      // Never raise from a destructor: the read has raised already or succeeded.
    }
  }
  // A copy would move the stream a second time from its own destructor.
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
  TStream* FStream;
  std::int64_t FPosition;
};

// Copies the stream from its first byte to its end and leaves its position as it was. A null
// stream raises EReadError, before the keeper would ask it for a position.
std::string ReadWholeStream(TStream* stream) {
  if (stream == nullptr) throw EReadError(SReadError);
  TPositionKeeper keeper(stream);
  // The caller's position does not matter, but a stream that cannot get back to its start is
  // refused, since its bytes would begin in the middle of the picture.
  if (stream->Seek(0, soBeginning) != 0) throw EReadError(SReadError);
  auto tooLarge = [] { return EStreamError("Der Datenstrom ist zu groß."); };
  // Read to the end rather than to the size the stream states: not every
  // stream knows its size.
  std::string bytes;
  // The stated size serves only to refuse an oversized stream early and to reserve memory. With 0
  // or a negative size the loop below still reads whatever comes.
  const std::int64_t size = stream->GetSize();
  if (size > std::int64_t(kMaxWholeFileBytes)) throw tooLarge();
  if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    const std::int64_t got = stream->Read(buffer, sizeof buffer);
    // A short block is not the end; only a read that brings nothing is.
    if (got <= 0) break;
    // Checked before appending, so the limit holds even where the stream stated a smaller size
    // than it delivers. Exactly kMaxWholeFileBytes still passes.
    if (bytes.size() + std::size_t(got) > kMaxWholeFileBytes) throw tooLarge();
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

// The mode has no effect: the file is read whole into FBytes, and Memory and Size serve that copy.
TFileMapping::TFileMapping(const std::string& fileName, int /*mode*/)
    : FFileName(fileName), FBytes(ReadWholeFile(fileName)) {
  // An empty file cannot be mapped either; no reader takes zero bytes.
  if (FBytes.empty()) throw EFOpenError("Datei " + fileName + " kann nicht gelesen werden. Die Datei ist leer.");
}

// Unlike the file constructor this one accepts an empty stream and then has size 0.
TFileMapping::TFileMapping(TStream* stream) : FBytes(ReadWholeStream(stream)) {}

namespace {

// The whole stream from its first byte: a memory stream's own bytes, any
// other stream's copied into copy. Neither moves the stream.
std::span<const std::uint8_t> WholeStream(TStream* stream, std::unique_ptr<TFileMapping>& copy) {
  // A null stream falls through to the copying branch, where ReadWholeStream raises EReadError.
  if (stream != nullptr && stream->InheritsFrom(ClassOf<TCustomMemoryStream>())) {
    auto* memory = static_cast<TCustomMemoryStream*>(stream);
    // This view borrows the stream's own memory: it holds only while the stream lives and its
    // content is not resized.
    return {static_cast<const std::uint8_t*>(memory->Memory()), static_cast<std::size_t>(memory->GetSize())};
  }
  // The caller owns the copy and must keep it for as long as it uses the span.
  copy.reset(NewObject<TFileMapping>(stream));
  return {copy->Memory(), static_cast<std::size_t>(copy->Size())};
}

}  // namespace

// --- the reader base ---

TGraphicExGraphic::TGraphicExGraphic() : FColorManager(NewObject<TColorManager>()) {}

TGraphicExGraphic::~TGraphicExGraphic() = default;

// The image properties come along only from another TGraphicExGraphic; with any other source, or
// null, the old ones stay.
void TGraphicExGraphic::Assign(TPersistent* source) {
  if (source != nullptr && source->InheritsFrom(ClassOf<TGraphicExGraphic>()))
    FImageProperties = static_cast<TGraphicExGraphic*>(source)->FImageProperties;
  TBitmap::Assign(source);
}

void TGraphicExGraphic::LoadFromFile(const std::string& fileName) { LoadFromFileAt(fileName, 0); }

void TGraphicExGraphic::LoadFromStream(TStream* stream) { LoadFromStreamAt(stream, 0); }

// The base recognizes no data as its own.
bool TGraphicExGraphic::IsOwnFormat(const std::uint8_t* /*memory*/, std::uint64_t /*size*/) { return false; }

// The memory belongs to the caller, which may free it as soon as this returns, so nothing may keep
// a pointer into it. An exception from LoadImage passes on unchanged once the decoder is gone.
void TGraphicExGraphic::LoadFrom(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  // The decoder belongs to one load: gone afterwards, whatever happened.
  try {
    LoadImage(memory, size, imageIndex);
  } catch (...) {
    FDecoder.reset();
    throw;
  }
  FDecoder.reset();
}

void TGraphicExGraphic::LoadFromFileAt(const std::string& fileName, std::uint32_t imageIndex) {
  const TFileMapping file(fileName, 2);
  LoadFrom(file.Memory(), file.Size(), imageIndex);
}

void TGraphicExGraphic::LoadFromStreamAt(TStream* stream, std::uint32_t imageIndex) {
  // Declared outside the call so that a copied stream's bytes outlive the decoding.
  std::unique_ptr<TFileMapping> copy;
  const std::span<const std::uint8_t> bytes = WholeStream(stream, copy);
  LoadFrom(bytes.data(), bytes.size(), imageIndex);
}

void TGraphicExGraphic::LoadFromResourceName(TModuleHandle module, const std::string& resourceName,
                                             std::uint32_t imageIndex) {
  const std::string path = ModuleResourcePath(module, RT_RCDATA, resourceName);
  const QResource resource(QString::fromStdString(path));
  // In place unless the resource was stored compressed; null for a folder.
  const QByteArray bytes = path.empty() || !resource.isValid() ? QByteArray() : resource.uncompressedData();
  // An empty path, an invalid resource and a folder all end here with the same error. Past this
  // line, bytes has to live until LoadFrom returns, because the reader works directly on its data.
  if (bytes.isNull()) throw EResNotFound("Ressource " + resourceName + " nicht gefunden");
  LoadFrom(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::uint64_t>(bytes.size()),
           imageIndex);
}

// The base decodes nothing and leaves an empty bitmap of 0 × 0, whatever data it is given.
void TGraphicExGraphic::LoadImage(const std::uint8_t* /*memory*/, std::uint64_t /*size*/,
                                  std::uint32_t /*imageIndex*/) {
  FDecoder.reset();
  SetSize(0, 0);
}

bool TGraphicExGraphic::ReadInfoFromFile(const std::string& fileName, std::uint32_t imageIndex) {
  const TFileMapping file(fileName, 2);
  return ReadInfo(file.Memory(), file.Size(), imageIndex);
}

bool TGraphicExGraphic::ReadInfoFromStream(TStream* stream, std::uint32_t imageIndex) {
  std::unique_ptr<TFileMapping> copy;
  const std::span<const std::uint8_t> bytes = WholeStream(stream, copy);
  return ReadInfo(bytes.data(), bytes.size(), imageIndex);
}

// Sets every property back to its default, so that nothing of a picture read before remains, and
// answers true without looking at the data.
bool TGraphicExGraphic::ReadInfo(const std::uint8_t* /*memory*/, std::uint64_t /*size*/,
                                 std::uint32_t /*imageIndex*/) {
  FImageProperties = TImageProperties{};
  FImageProperties.SourceGamma = 1.0f;
  return true;
}

// --- progress ---

void TGraphicExGraphic::ReportProgress(TProgressStage stage, bool redrawNow, const std::string& message) {
  // The fraction stays within 0 to 1 by construction; the clamp only guards
  // the byte against float noise.
  const float percent = std::clamp(std::nearbyint(FPercentDone * 100.0f), 0.0f, 100.0f);
  // FPercentDone is a fraction of 1, the receiver gets whole percent. Under the default rounding
  // mode halves go to the even number: 0.125 becomes 12.5 and is reported as 12.
  Progress(this, stage, static_cast<std::uint8_t>(percent), redrawNow, FProgressRect, message);
}

// Has to run before a load's first StartSection. Sections left over from a load that broke off
// would otherwise become the parents of the new ones.
void TGraphicExGraphic::BeginProgress(int width, int height) {
  FProgressStack.clear();
  FProgressRect = Rect(0, 0, width, height);
  FPercentDone = 0;
}

void TGraphicExGraphic::StartSection(float sharePercent, const std::string& message) {
  TProgressSection section;
  section.Message = message;
  // The outermost section stands for the whole load, whatever share was passed.
  if (FProgressStack.empty()) {
    section.ParentShare = 1;
    section.TransformFactor = 1;
  } else {
    const TProgressSection& parent = FProgressStack.back();
    // A share of 0 means all that the parent has left: with the parent at 0.4 the new section gets
    // 0.6.
    section.ParentShare = sharePercent == 0 ? 1 - parent.Position : sharePercent / 100;
    // TransformFactor is the part of the whole load that this section makes up. A 40 % section
    // under the outermost one has 0.4, and a 50 % section within that has 0.5 × 0.4 = 0.2.
    section.TransformFactor = parent.TransformFactor * section.ParentShare;
  }
  FProgressStack.push_back(std::move(section));
  // The message is read from the stack because the local section has been moved from.
  ReportProgress(FProgressStack.size() == 1 ? psStarting : psRunning, false, FProgressStack.back().Message);
}

// The amount is in percent of the innermost section, not of the whole load. Without an open
// section the call does nothing, and the rectangle stays put too.
void TGraphicExGraphic::AdvanceSection(float amountPercent, int offsetX, int offsetY, bool redrawNow) {
  if (FProgressStack.empty()) return;
  TProgressSection& section = FProgressStack.back();
  // Only the part of the step that stays within the section counts, so the
  // whole never passes 100 %.
  const float position = std::clamp(section.Position + amountPercent / 100, 0.0f, 1.0f);
  // Needs the old Position, so it comes before the assignment. With a factor of 0.2, a step of 25
  // % adds 0.05 to the whole.
  FPercentDone += section.TransformFactor * (position - section.Position);
  section.Position = position;
  // Opposite edges move by the same offset, so the rectangle keeps its size, and the offsets add
  // up from call to call.
  FProgressRect.Left += offsetX;
  FProgressRect.Right += offsetX;
  FProgressRect.Top += offsetY;
  FProgressRect.Bottom += offsetY;
  ReportProgress(psRunning, redrawNow, section.Message);
}

void TGraphicExGraphic::FinishSection(bool redrawNow) {
  if (FProgressStack.empty()) return;
  // Taken out before the pop, which destroys the entry; its values are still needed below.
  const TProgressSection section = std::move(FProgressStack.back());
  FProgressStack.pop_back();
  if (!FProgressStack.empty()) {
    TProgressSection& parent = FProgressStack.back();
    // Only the parent's own position moves here. The overall fraction is left alone, since the
    // child's steps have already been added to it.
    parent.Position = std::min(parent.Position + section.ParentShare, 1.0f);
  }
  // A section that ends early is counted as full: at position 0.75 with a factor of 0.4 it adds
  // the missing 0.25 × 0.4 = 0.1.
  if (section.Position < 1) FPercentDone += (1 - section.Position) * section.TransformFactor;
  ReportProgress(FProgressStack.empty() ? psEnding : psRunning, redrawNow, "");
}

// --- the format list ---

TFileFormatList* PictureFormats = nullptr;

namespace {

// Calls of InitializeGraphicEx not yet matched by FinalizeGraphicEx.
int initializationCount = 0;

constexpr TResourceString SNone{"", ""};
constexpr TResourceString SWindowsBitmaps{"GraphicEx.SWindowsBitmaps", "Windows bitmaps"};
constexpr TResourceString SWindowsIcons{"GraphicEx.SWindowsIcons", "Windows icons"};
constexpr TResourceString SWindowsMetafiles{"GraphicEx.SWindowsMetafiles", "Windows metafiles"};
constexpr TResourceString SEnhancedMetafiles{"GraphicEx.SEnhancedMetafiles", "Windows erweiterte metafiles"};
constexpr TResourceString SRLEBitmaps{"GraphicEx.SRLEBitmaps", "Run length encoded Windows bitmaps"};
constexpr TResourceString SDIBBitmaps{"GraphicEx.SDIBBitmaps", "Geräteunabhängige Windows bitmaps"};
constexpr TResourceString SPortableNetworkGraphic{"GraphicEx.SPortableNetworkGraphic",
                                                  "Portable network graphic Bilder"};
constexpr TResourceString SPaintshopProImages{"GraphicEx.SPaintshopProImages", "Paintshop Pro Bilder"};
constexpr TResourceString SPaintshopProFrames{"GraphicEx.SPaintshopProFrames", "Paintshop Pro Frames"};
constexpr TResourceString SPaintshopProTubes{"GraphicEx.SPaintshopProTubes", "Paintshop Pro Tubes"};

// One file extension with its class. The descriptions are references, so the texts must outlive
// the row, and rows can be copied but not assigned. They are looked up only when DescriptionText
// is called.
struct TStartupFormat {
  const char* Extension;
  TGraphicClass GraphicClass;
  const TResourceString& CommonDescription;
  const TResourceString& IndividualDescription;
  TFormatKinds Kinds;
};

// The description in the language of the moment of registration; none for an
// empty one.
std::string DescriptionText(const TResourceString& text) {
  // The key decides, not the text beside it; without a key no lookup takes place.
  return *text.Key == 0 ? std::string() : LoadResString(text);
}

// The class library's own classes, in the order they leave its picture list
// before ours are registered (each removal takes its descendants too).
std::vector<TGraphicClass> ClassLibraryClasses() {
  // All three come back through StartupFormats with the descriptions given there.
  return {ClassOf<TBitmap>(), ClassOf<TIcon>(), ClassOf<TMetafile>()};
}

// In the order of registration, which is the order of the class library's
// list and of its dialog filters. The JPEG extensions come from ExtJPEG.
std::vector<TStartupFormat> StartupFormats() {
  // A class has one row for each of its extensions, and its kinds are flags that may be combined.
  // A new reader needs its rows here, and an entry in ShutdownOrder if it is to leave before the
  // list is freed.
  return {
      {"bmp", ClassOf<TBitmap>(), SWindowsBitmaps, SNone, fkRaster},
      {"ico", ClassOf<TIcon>(), SWindowsIcons, SNone, fkRaster},
      {"wmf", ClassOf<TMetafile>(), SWindowsMetafiles, SNone, fkVector},
      {"emf", ClassOf<TMetafile>(), SWindowsMetafiles, SEnhancedMetafiles, fkVector},
      {"msk", ClassOf<TBitmap>(), SNone, SNone, fkRaster},
      {"rle", ClassOf<TBitmap>(), SWindowsBitmaps, SRLEBitmaps, fkRaster},
      {"dib", ClassOf<TBitmap>(), SNone, SDIBBitmaps, fkRaster},
      {"tga", ClassOf<TTargaGraphic>(), STargaImages, SNone, fkRaster},
      {"vst", ClassOf<TTargaGraphic>(), SNone, SNone, fkRaster},
      {"vda", ClassOf<TTargaGraphic>(), SNone, SNone, fkRaster},
      {"win", ClassOf<TTargaGraphic>(), SNone, SNone, fkRaster},
      {"icb", ClassOf<TTargaGraphic>(), SNone, SNone, fkRaster},
      {"tif", ClassOf<TTIFFGraphic>(), STIFFImages, SPCTIFImages, fkRaster | fkMultiImage},
      {"tiff", ClassOf<TTIFFGraphic>(), SNone, SMacTIFFImages, fkRaster | fkMultiImage},
      {"eps", ClassOf<TEPSGraphic>(), SEPSImages, SNone, fkRaster},
      {"pcx", ClassOf<TPCXGraphic>(), SPCXImages, SNone, fkRaster},
      {"pcc", ClassOf<TPCXGraphic>(), SNone, SNone, fkRaster},
      {"scr", ClassOf<TPCXGraphic>(), SNone, SWordSnapshotImages, fkRaster},
      {"rpf", ClassOf<TRLAGraphic>(), SRLAImages, SNone, fkRaster},
      {"rla", ClassOf<TRLAGraphic>(), SNone, SNone, fkRaster},
      {"sgi", ClassOf<TSGIGraphic>(), SSGIImages, SSGITrueColorImages, fkRaster},
      {"rgba", ClassOf<TSGIGraphic>(), SNone, SSGITrueColorAlphaImages, fkRaster},
      {"rgb", ClassOf<TSGIGraphic>(), SNone, SSGITrueColorImages, fkRaster},
      {"bw", ClassOf<TSGIGraphic>(), SNone, SSGIMonoImages, fkRaster},
      {"psd", ClassOf<TPSDGraphic>(), SPhotoshopImages, SNone, fkRaster | fkLayered},
      {"pdd", ClassOf<TPSDGraphic>(), SNone, SNone, fkRaster | fkLayered},
      {"ppm", ClassOf<TPPMGraphic>(), SPortableMapImages, SPortablePixelmapImages, fkRaster},
      {"pgm", ClassOf<TPPMGraphic>(), SNone, SPortableGraymapImages, fkRaster},
      {"pbm", ClassOf<TPPMGraphic>(), SNone, SPortableBitmapImages, fkRaster},
      {"cel", ClassOf<TAutodeskGraphic>(), SAutodeskImages, SNone, fkRaster},
      {"pic", ClassOf<TAutodeskGraphic>(), SAutodeskImages, SNone, fkRaster},
      {"pcd", ClassOf<TPCDGraphic>(), SPCDImages, SNone, fkRaster},
      {"gif", ClassOf<TGIFGraphic>(), SCompuServeImages, SNone, fkRaster | fkMultiImage | fkAnimation},
      {"cut", ClassOf<TCUTGraphic>(), SCUTImages, SNone, fkRaster},
      {"psp", ClassOf<TPSPGraphic>(), SPaintshopProImages, SNone, fkRaster | fkVector},
      {"pfr", ClassOf<TPSPGraphic>(), SNone, SPaintshopProFrames, fkRaster | fkVector},
      {"tub", ClassOf<TPSPGraphic>(), SNone, SPaintshopProTubes, fkRaster | fkVector},
      {"png", ClassOf<TPNGGraphic>(), SPortableNetworkGraphic, SNone, fkRaster},
      {"ged", ClassOf<TGEDGraphic>(), SArtsAndLettersImages, SNone, fkRaster},
  };
}

// The reader classes leave one by one in this order before the list frees
// the rest (the class library's classes, EPS, JPEG).
std::vector<TGraphicClass> ShutdownOrder() {
  return {ClassOf<TPSPGraphic>(),      ClassOf<TPSDGraphic>(), ClassOf<TTargaGraphic>(), ClassOf<TTIFFGraphic>(),
          ClassOf<TSGIGraphic>(),      ClassOf<TPCXGraphic>(), ClassOf<TAutodeskGraphic>(), ClassOf<TPCDGraphic>(),
          ClassOf<TPPMGraphic>(),      ClassOf<TCUTGraphic>(), ClassOf<TGIFGraphic>(),      ClassOf<TRLAGraphic>(),
          ClassOf<TPNGGraphic>(),      ClassOf<TGEDGraphic>()};
}

}  // namespace

void InitializeGraphicEx() {
  // Only the call that finds the count at 0 does the work; later ones are merely counted.
  if (initializationCount++ > 0) return;
  PictureFormats = NewObject<TFileFormatList>();
  // Has to come before the registration below: the readers descend from TBitmap, so removing it
  // afterwards would take them out as well.
  for (TGraphicClass graphicClass : ClassLibraryClasses()) TPicture::UnregisterGraphicClass(graphicClass);
  for (const TStartupFormat& format : StartupFormats())
    PictureFormats->AddFormat(format.Extension, DescriptionText(format.CommonDescription),
                              DescriptionText(format.IndividualDescription), format.Kinds, false, format.GraphicClass);
}

void FinalizeGraphicEx() {
  // A surplus call does nothing and cannot push the count below 0. After two initializations the
  // first call here only lowers the count from 2 to 1, and the second frees the list.
  if (initializationCount == 0 || --initializationCount > 0) return;
  // Each class is looked up first, so one that is no longer listed is passed over.
  for (TGraphicClass graphicClass : ShutdownOrder())
    if (PictureFormats->IndexOfClass(graphicClass) >= 0) PictureFormats->RemoveFormat("", graphicClass);
  delete PictureFormats;
  // Leaves no dangling pointer behind; a later InitializeGraphicEx builds a new list.
  PictureFormats = nullptr;
}
