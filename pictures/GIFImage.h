#pragma once
// A complete model of a GIF file (GIF87a, GIF89a) as a picture of the class
// library: the logical screen with its global colour table and the ordered
// list of frames, each with the extensions before it, its own colour table
// and its decoded palette indexes. Every block of the file is kept, so a load
// followed by a save gives the same picture in normalised form.
//
// The model and its reader live in GIFImage.cpp; saving in GIFImageSave.cpp
// (with the encoders of GIFEncoders.h), turning other pictures into frames in
// GIFImageAssign.cpp, drawing and animation in GIFImageRender.cpp and
// GIFPainter.h.
//
// Sizes read from a file are checked against the picture limits before any
// pixels are allocated, each frame and the sum over all frames, so a small
// forged file cannot make the model reserve gigabytes.

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/Colors.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/Persistent.h"
#include "framework/vcl/Types.h"
#include "pictures/GIFPalette.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class TStream;
class TBitmap;
class TGIFImage;
class TGIFSubImage;
class TGIFCanvas;
class TGIFPainter;

// Errors of the GIF model: bad file data and operations it cannot do.
class GIFException : public EInvalidGraphic {
public:
  using EInvalidGraphic::EInvalidGraphic;
};

enum TGIFSeverity { gsInfo, gsWarning, gsError };

// Reported for problems the reader works around (the picture still loads).
using TGIFWarning = std::function<void(TObject* sender, TGIFSeverity severity, const std::string& message)>;

// The messages of the model (errors and warnings).
namespace GIFMessages {
inline constexpr const char* SInvalidSignature = "Invalid GIF signature";
inline constexpr const char* SPrematureEnd = "Premature end of data";
inline constexpr const char* SUnknownExtension = "Unknown extension type";
inline constexpr const char* SInvalidExtensionIntroducer = "Invalid extension introducer";
inline constexpr const char* SExtensionLabelMismatch = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* SUnsupportedAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* SInvalidData = "Invalid GIF data";
inline constexpr const char* SCircularTableEntry = "Circular decoder table entry";
inline constexpr const char* SColorTableOverflow = "Color table overflow";
inline constexpr const char* SColorTableEmpty = "Color table is empty";
inline constexpr const char* SInvalidColorIndex = "Invalid color index";
inline constexpr const char* SInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* SImageEmpty = "Image is empty";
inline constexpr const char* SUnsupportedObject = "Object type not supported for operation";
inline constexpr const char* SClipboardUnsupported = "Clipboard operations not supported for GIF objects";
inline constexpr const char* SScreenWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* SScreenHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* SUnknownBlockType = "Unknown GIF block type";
inline constexpr const char* SInvalidTrailer = "Invalid Image trailer";
inline constexpr const char* SBitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* SExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* SPictureTooLarge = "Image too large";
inline constexpr const char* SLoading = "Loading...";
inline constexpr const char* SCopying = "Copying...";
// Writer
inline constexpr const char* SUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* SColorNotInTable = "Color not in color table";
inline constexpr const char* SInvalidReductionMethod = "Invalid reduction method";
inline constexpr const char* SSaving = "Saving...";
inline constexpr const char* SOptimizing = "Optimizing...";
// Colour reduction
inline constexpr const char* SConverting = "Converting...";
// Rendering
inline constexpr const char* SRendering = "Rendering...";
inline constexpr const char* SNoColorTable = "No global or local color table defined";
}  // namespace GIFMessages

// Block markers of the file.
inline constexpr std::uint8_t bsExtensionIntroducer = 0x21;
inline constexpr std::uint8_t bsImageSeparator = 0x2C;
inline constexpr std::uint8_t bsTrailer = 0x3B;

// Extension labels.
inline constexpr std::uint8_t bsPlainTextExtension = 0x01;
inline constexpr std::uint8_t bsGraphicControlExtension = 0xF9;
inline constexpr std::uint8_t bsCommentExtension = 0xFE;
inline constexpr std::uint8_t bsApplicationExtension = 0xFF;

// GIF versions as RequiredVersion answers them.
inline constexpr int gvGIF87a = 1;
inline constexpr int gvGIF89a = 2;

// Paint options (TGIFImage::PaintOptions, a 16-bit set).
using TGIFDrawOptions = std::uint16_t;
inline constexpr TGIFDrawOptions goAsync = 1 << 0;            // the painter runs as its own thread
inline constexpr TGIFDrawOptions goTransparent = 1 << 1;      // frames are drawn through their masks
inline constexpr TGIFDrawOptions goAnimate = 1 << 2;          // all frames, else only the first
inline constexpr TGIFDrawOptions goLoop = 1 << 3;             // repeat after the last frame
inline constexpr TGIFDrawOptions goLoopContinously = 1 << 4;  // repeat whatever the loop extension says
inline constexpr TGIFDrawOptions goValidateCanvas = 1 << 5;   // stop when the target has gone
inline constexpr TGIFDrawOptions goDirectDraw = 1 << 6;       // draw onto the target, not the cached bitmap
inline constexpr TGIFDrawOptions goClearOnLoop = 1 << 7;      // restore the background at each loop
inline constexpr TGIFDrawOptions goTile = 1 << 8;             // repeat frames at their own size
inline constexpr TGIFDrawOptions goDither = 1 << 9;           // dithering allowed
inline constexpr TGIFDrawOptions goAutoDither = 1 << 10;      // dither only on displays of 8 bits or fewer
inline constexpr TGIFDrawOptions GIFDefaultDrawOptions =
    goAsync | goTransparent | goAnimate | goLoop | goDither | goAutoDither;

// Disposal methods of the graphic control extension (bits 2-4; 4-7 are kept
// as they are but mean nothing).
enum TDisposalMethod : std::uint8_t { dmNone = 0, dmNoDisposal = 1, dmBackground = 2, dmPrevious = 3 };

// Thread priorities of the painters (kept; painters run at normal priority).
enum TGIFThreadPriority { gtpIdle, gtpLowest, gtpLower, gtpNormal, gtpHigher, gtpHighest, gtpTimeCritical };

// Process-wide defaults every new TGIFImage copies. ReductionMethod: 0 none
// (24 bits kept, at most 256 colours), 1 system 20 colours, 2 halftone,
// 3 four greys, 4 black and white, 5 256 greys, 6 216-colour cube,
// 7 quantized to 2^bits, 8 quantized between the system colours, 9 a given
// palette. DitherMethod: 0 nearest, 1 Floyd-Steinberg, 2 Stucki, 3 Sierra,
// 4 Jarvis-Judice-Ninke, 5 Stevenson-Arce, 6 Burkes. Encoding: 0 LZW,
// 1 run-length.
extern TGIFDrawOptions GIFImageDefaultDrawOptions;
extern int GIFImageDefaultReductionMethod;
extern int GIFImageDefaultReductionBits;
extern int GIFImageDefaultDitherMethod;
extern int GIFImageDefaultEncoding;
extern TGIFThreadPriority GIFImageDefaultThreadPriority;
extern int GIFImageDefaultSpeed;
// Render each frame's bitmap while loading (off by default).
extern bool GIFImageRenderOnLoad;
// Run OptimizeFrames with all options before component streaming (off).
extern bool GIFImageOptimizeOnStream;
// The display has 8 bits per pixel or fewer (set by InitializeGIFImage).
extern bool DoAutoDither;

// Start-up and shut-down of the unit: the automatic-dithering flag from the
// primary screen's depth when a QGuiApplication runs; the registries freed.
void InitializeGIFImage();
void FinalizeGIFImage();

// An RGB triple of a colour table.
struct TGIFColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;

  bool operator==(const TGIFColor&) const = default;
};

// The class library's colour (0x00BBGGRR) of a table entry and back.
inline TColor GIFColorToColor(const TGIFColor& c) {
  return TColor(c.Red) | (TColor(c.Green) << 8) | (TColor(c.Blue) << 16);
}
inline TGIFColor ColorToGIFColor(TColor color) {
  return TGIFColor{std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF), std::uint8_t((color >> 16) & 0xFF)};
}

// ---------------------------------------------------------------------------
// Items

class TGIFItem : public TPersistent {
  BV_CLASS(TGIFItem, TPersistent)
public:
  explicit TGIFItem(TGIFImage* image) : FImage(image) {}

  TGIFImage* Image() const { return FImage; }

  // 1 when GIF87a can hold the item, 2 when it needs GIF89a.
  virtual int RequiredVersion() const { return gvGIF87a; }
  // Forwards to the image's Warn.
  virtual void Warn(TGIFSeverity severity, const std::string& message);
  virtual void SaveToStream(TStream* stream) = 0;
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);

protected:
  TGIFImage* FImage;
};

// ---------------------------------------------------------------------------
// Lists

class TGIFList : public TPersistent {
  BV_CLASS(TGIFList, TPersistent)
public:
  explicit TGIFList(TGIFImage* image) : FImage(image) {}
  ~TGIFList() override;

  TGIFImage* Image() const { return FImage; }

  virtual void Warn(TGIFSeverity severity, const std::string& message);
  // Each item's SaveToStream in order.
  virtual void SaveItems(TStream* stream);
  virtual void LoadItems(TStream* stream) = 0;

  // The list owns what is added; answers the new index.
  int Add(TGIFItem* item);
  void Insert(int index, TGIFItem* item);
  int Count() const { return int(FItems.size()); }
  TGIFItem* Items(int index) const;
  int IndexOf(const TGIFItem* item) const;
  // Frees every item, first to last.
  void ClearItems();
  // Frees the item at the index.
  void Delete(int index);
  // Takes the item out without freeing it; answers its former index or -1.
  int Remove(TGIFItem* item);
  // Moves the item at curIndex to newIndex.
  void Move(int curIndex, int newIndex);

protected:
  TGIFImage* FImage;
  std::vector<TGIFItem*> FItems;
};

class TGIFImageList : public TGIFList {
  BV_CLASS(TGIFImageList, TGIFList)
public:
  using TGIFList::TGIFList;
  TGIFSubImage* SubImages(int index) const;
  TGIFSubImage* operator[](int index) const { return SubImages(index); }
  // Frames until the trailer, an unknown block or the end of the stream.
  void LoadItems(TStream* stream) override;
};

class TGIFExtension;

class TGIFExtensionList : public TGIFList {
  BV_CLASS(TGIFExtensionList, TGIFList)
public:
  explicit TGIFExtensionList(TGIFSubImage* frame);
  TGIFSubImage* Frame() const { return FFrame; }
  TGIFExtension* Extensions(int index) const;
  TGIFExtension* operator[](int index) const { return Extensions(index); }
  // Extensions until an image separator or the trailer.
  void LoadItems(TStream* stream) override;

private:
  TGIFSubImage* FFrame;
};

// ---------------------------------------------------------------------------
// Colour tables

// One (count, index) pair per table entry, filled by CountUsage.
struct TUsageCount {
  int Count = 0;
  int Index = 0;
};
using TColorMapUsage = std::array<TUsageCount, 256>;
// Old index -> new index, applied by Remap.
using TColorMapRemap = std::array<std::uint8_t, 256>;

class TGIFColorMap : public TPersistent {
  BV_CLASS(TGIFColorMap, TPersistent)
public:
  TGIFColorMap() = default;

  int Count() const { return int(FColors.size()); }
  int Capacity() const { return FCapacity; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted) { FSorted = sorted; }
  const std::vector<TGIFColor>& Colors() const { return FColors; }

  // Empties the table (capacity 0, not sorted).
  void Clear();
  // Replaces the table with n entries read from the stream (3 bytes each);
  // a short read raises "Premature end of data".
  void ReadTable(TStream* stream, int count);
  // The entries followed by zero triples up to 2^BitCount (at least 2).
  void WriteTable(TStream* stream) const;  // Writer

  // In a sorted table the first match, else the last; -1 when none.
  int FindColor(const TGIFColor& color) const;
  int FindColor(TColor color) const { return FindColor(ColorToGIFColor(color)); }
  int AddColor(const TGIFColor& color);
  int AddColor(TColor color) { return AddColor(ColorToGIFColor(color)); }
  int AddUniqueColor(const TGIFColor& color);
  int AddUniqueColor(TColor color) { return AddUniqueColor(ColorToGIFColor(color)); }
  void DeleteColor(int index);
  // Outside the table: warning and entry 0; an empty table raises.
  TGIFColor ColorAt(int index);
  TColor Colors(int index) { return GIFColorToColor(ColorAt(index)); }
  // Writes an entry in place (no change notification).
  void SetColor(int index, const TGIFColor& color);
  // The smallest n >= 1 with 2^n >= Count (0 for an empty table).
  int BitCount() const;

  void LoadFromPalette(const TPaletteHandle& palette);
  // Blue, green, red, reserved quadruples (a bitmap's colour table).
  void LoadFromRGBQuads(const std::vector<TRGBQuad>& quads);
  void LoadFromRGBQuads(const TRGBQuad* quads, int count);
  // The colour table of an indexed bitmap (nothing for other formats).
  void LoadFromBitmap(const TBitmap& bitmap);
  // Count entries with the flag byte 4; nullptr for an empty table.
  TPaletteHandle CreatePaletteHandle() const;

  void Assign(TPersistent* source) override;

  virtual void Warn(TGIFSeverity severity, const std::string& message) = 0;
  // Writer: usage of every entry by the pixels this table serves.
  virtual void CountUsage(TColorMapUsage& usage) = 0;
  // Writer: applies the table to every pixel and transparency index that
  // uses this colour table.
  virtual void Remap(const TColorMapRemap& remap, int remapCount) = 0;
  // Writer: orders the entries by decreasing use and drops unused ones;
  // false for tables of one entry or fewer.
  virtual bool SortByUsage();
  virtual void NotifyChanged() = 0;

protected:
  // Grows the capacity: 16 for 16 or less, else a multiple of 32, at most 256.
  void Reserve(int count);

  std::vector<TGIFColor> FColors;
  int FCapacity = 0;
  bool FSorted = false;
};

class TGIFHeader;

class TGIFGlobalColorMap : public TGIFColorMap {
  BV_CLASS(TGIFGlobalColorMap, TGIFColorMap)
public:
  explicit TGIFGlobalColorMap(TGIFHeader* header) : FHeader(header) {}
  TGIFHeader* Header() const { return FHeader; }

  void Warn(TGIFSeverity severity, const std::string& message) override;
  void CountUsage(TColorMapUsage& usage) override;  // Writer
  void Remap(const TColorMapRemap& remap, int remapCount) override;  // Writer
  void NotifyChanged() override;

private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorMap : public TGIFColorMap {
  BV_CLASS(TGIFLocalColorMap, TGIFColorMap)
public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : FFrame(frame) {}
  TGIFSubImage* Frame() const { return FFrame; }

  void Warn(TGIFSeverity severity, const std::string& message) override;
  void CountUsage(TColorMapUsage& usage) override;  // Writer
  void Remap(const TColorMapRemap& remap, int remapCount) override;  // Writer
  void NotifyChanged() override;

private:
  TGIFSubImage* FFrame;
};

// ---------------------------------------------------------------------------
// Header and trailer

// The logical screen descriptor as stored: 7 bytes.
struct TLogicalScreenDescriptor {
  std::uint16_t ScreenWidth = 0;
  std::uint16_t ScreenHeight = 0;
  std::uint8_t PackedFields = 0;  // bit 7 global table, 4-6 resolution, 3 sorted, 0-2 size
  std::uint8_t BackgroundColorIndex = 0;
  std::uint8_t AspectRatio = 0;
};

class TGIFHeader : public TGIFItem {
  BV_CLASS(TGIFHeader, TGIFItem)
public:
  explicit TGIFHeader(TGIFImage* image);
  ~TGIFHeader() override;

  TLogicalScreenDescriptor& Descriptor() { return FDescriptor; }
  const TLogicalScreenDescriptor& Descriptor() const { return FDescriptor; }
  TGIFGlobalColorMap* ColorMap() const { return FColorMap.get(); }

  int Width() const { return FDescriptor.ScreenWidth; }
  int Height() const { return FDescriptor.ScreenHeight; }
  void SetWidth(int width) { FDescriptor.ScreenWidth = std::uint16_t(width); }
  void SetHeight(int height) { FDescriptor.ScreenHeight = std::uint16_t(height); }
  int BackgroundColorIndex() const { return FDescriptor.BackgroundColorIndex; }
  void SetBackgroundColorIndex(int index) { FDescriptor.BackgroundColorIndex = std::uint8_t(index); }
  // The background colour from the global table (clNone without one).
  TColor BackgroundColor() const;
  int AspectRatio() const { return FDescriptor.AspectRatio; }
  void SetAspectRatio(int ratio) { FDescriptor.AspectRatio = std::uint8_t(ratio); }
  int ColorResolution() const { return (FDescriptor.PackedFields >> 4) & 7; }

  // Screen size 0, packed byte, background and aspect cleared, table emptied.
  void Clear();
  void Assign(TPersistent* source) override;

  int RequiredVersion() const override;
  void SaveToStream(TStream* stream) override;  // Writer
  // Signature (a 4-byte prefix before it is skipped), screen descriptor and
  // global table.
  void LoadFromStream(TStream* stream) override;

private:
  TLogicalScreenDescriptor FDescriptor;
  std::unique_ptr<TGIFGlobalColorMap> FColorMap;
};

class TGIFTrailer : public TGIFItem {
  BV_CLASS(TGIFTrailer, TGIFItem)
public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream* stream) override;  // Writer
  void LoadFromStream(TStream* stream) override;
};

// ---------------------------------------------------------------------------
// Frames

class TGIFGraphicControlExtension;

// The image descriptor as stored: 10 bytes.
struct TImageDescriptor {
  std::uint8_t Separator = bsImageSeparator;
  std::uint16_t Left = 0;
  std::uint16_t Top = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t PackedFields = 0;  // bit 7 local table, 6 interlaced, 5 sorted, 0-2 size
};

class TGIFSubImage : public TGIFItem {
  BV_CLASS(TGIFSubImage, TGIFItem)
public:
  explicit TGIFSubImage(TGIFImage* image);
  ~TGIFSubImage() override;

  TGIFExtensionList* Extensions() const { return FExtensions.get(); }
  TGIFLocalColorMap* ColorMap() const { return FColorMap.get(); }
  // The local table when it has entries, else the global one when it has
  // entries, else the (empty) local table.
  TGIFColorMap* EffectiveColorMap() const;
  TImageDescriptor& Descriptor() { return FDescriptor; }
  const TImageDescriptor& Descriptor() const { return FDescriptor; }

  int Left() const { return FDescriptor.Left; }
  int Top() const { return FDescriptor.Top; }
  int Width() const { return FDescriptor.Width; }
  int Height() const { return FDescriptor.Height; }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  TRect BoundsRect() const;
  // A new size discards bitmap, mask and pixels and allocates zeroed pixels;
  // bounds beyond the logical screen enlarge it with warnings.
  void SetBoundsRect(const TRect& rect);
  void SetBounds(int left, int top, int width, int height);

  bool Interlaced() const { return (FDescriptor.PackedFields & 0x40) != 0; }
  void SetInterlaced(bool interlaced);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool transparent) { FTransparent = transparent; }
  // The first graphic control extension (not owned); nullptr when none.
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* gce) { FGCE = gce; }

  // Width x height indexes row by row; empty when the frame has no pixels.
  std::uint8_t* Data() { return FData.empty() ? nullptr : FData.data(); }
  const std::uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
  std::int64_t DataSize() const { return std::int64_t(FData.size()); }
  bool Empty() const { return FData.empty(); }
  // Replaces the pixels (the size must match width x height).
  void SetData(std::vector<std::uint8_t> data);

  // "Image is empty" without pixels; "Invalid pixel coordinates" outside.
  std::uint8_t Pixels(int x, int y) const;
  void SetPixel(int x, int y, std::uint8_t value);
  std::uint8_t* ScanLine(int y);

  // Extensions, local table, pixels, size, transparency, bitmap and mask.
  void Clear();
  // A copy of another frame: bounds, packed byte, transparency, pixels,
  // local table, extensions and the rendered bitmap when it has one.
  void AssignFrame(const TGIFSubImage* source);

  int RequiredVersion() const override;
  void SaveToStream(TStream* stream) override;  // Writer
  void LoadFromStream(TStream* stream) override;

  // Colour reduction: from nil, another frame, a TBitmap, a TIcon with its
  // mask, any other TGraphic, a TPicture.
  void Assign(TPersistent* source) override;

  // Rendering
  // The frame's bitmap, made on demand (nullptr for an empty frame).
  TBitmap* RenderBitmap();
  bool HasBitmap() const { return FBitmap != nullptr; }
  // Drops the rendered bitmap and the mask.
  void FreeBitmap();
  TPaletteHandle FramePalette();
  void DrawOn(TGIFCanvas& canvas, const TRect& rect, bool doStretch, bool doTile, bool doTransparent);

protected:
  friend class TGIFImage;
  friend class TGIFGraphicControlExtension;
  friend class TGIFLocalColorMap;

  // Allocates width x height pixels filled with the transparent index or 0
  // and decodes the LZW data into them.
  void Decompress(TStream* stream);
  // Checks the frame's size against the picture limits and the image's
  // remaining budget before pixels are allocated.
  void CheckAllocation(std::int64_t width, std::int64_t height) const;
  // Width x height pixels of the fill value (size checked first).
  void AllocateData(std::uint8_t fill = 0);
  void ReleaseData();

  // Colour reduction
  // Any other picture: a bitmap of it, reduced when it is not indexed.
  void AssignGraphic(TGraphic* graphic);
  // mask: one byte per pixel, not 0 = transparent; empty for none.
  void AssignBitmap(TBitmap* bitmap, const std::vector<std::uint8_t>& mask);
  // The pixels and colour table of a bitmap of 1, 4, 8 or 24 bits that has
  // the frame's size.
  void ReadBitmapPixels(TBitmap* bitmap);
  // The masked pixels become a transparent black entry added to the table.
  void ApplyTransparencyMask(const std::vector<std::uint8_t>& mask);

  std::unique_ptr<TGIFExtensionList> FExtensions;
  std::unique_ptr<TGIFLocalColorMap> FColorMap;
  TImageDescriptor FDescriptor;
  std::vector<std::uint8_t> FData;
  bool FTransparent = false;
  TGIFGraphicControlExtension* FGCE = nullptr;

  // Rendering
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TBitmap> FMask;
  bool FNeedMask = true;
  TPaletteHandle FLocalPalette;
};

// ---------------------------------------------------------------------------
// Extensions

// The class reference of an extension: makes an extension for a frame and
// answers which class reads the block at the stream's position.
class TGIFExtension;
class TGIFExtensionMeta : public TClass {
public:
  using TClass::TClass;
  virtual TGIFExtension* CreateFor(TGIFSubImage* frame) const = 0;
  virtual const TGIFExtensionMeta* ResolveClass(TStream* stream) const = 0;
};
using TGIFExtensionClass = const TGIFExtensionMeta*;

class TGIFExtension : public TGIFItem {
  BV_CLASS(TGIFExtension, TGIFItem)
public:
  using MetaIntf = TGIFExtensionMeta;
  template <class T, class M>
  struct MetaImpl : TGIFItem::MetaImpl<T, M> {
    TGIFExtension* CreateFor(TGIFSubImage* frame) const override {
      if constexpr (std::is_abstract_v<T>)
        throw EClassError(std::string("Die Klasse ") + T::StaticClassName() + " kann nicht erzeugt werden");
      else
        return NewObject<T>(frame);
    }
    TGIFExtensionClass ResolveClass(TStream* stream) const override {
      TGIFExtensionClass cls = T::ResolveClass(stream);
      return cls != nullptr ? cls : ClassOf<T>();
    }
  };

  explicit TGIFExtension(TGIFSubImage* frame);
  // Takes itself out of its frame's list.
  ~TGIFExtension() override;

  TGIFSubImage* Frame() const { return FFrame; }
  virtual std::uint8_t ExtensionLabel() const = 0;
  // The class that reads the block whose label was just read; nullptr
  // stands for the class asked. The base answers itself; application
  // extensions look at the identifier.
  static TGIFExtensionClass ResolveClass(TStream*) { return nullptr; }

  int RequiredVersion() const override { return gvGIF89a; }
  // Copies the fields of an extension of the same class; other sources
  // raise the class library's conversion error.
  void Assign(TPersistent* source) override;
  // Reads the introducer and label and checks them against this class.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // Writer

protected:
  TGIFSubImage* FFrame;
};

struct TGraphicControlBlock {
  std::uint8_t BlockSize = 4;
  std::uint8_t PackedFields = 0;  // bit 0 transparent, 1 user input, 2-4 disposal
  std::uint16_t DelayTime = 0;    // 1/100 s
  std::uint8_t TransparentColorIndex = 0;
  std::uint8_t Terminator = 0;
};

class TGIFGraphicControlExtension : public TGIFExtension {
  BV_CLASS(TGIFGraphicControlExtension, TGIFExtension)
public:
  // Becomes the frame's graphic control extension when it has none yet.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  // A transparent one clears the frame's transparency and reference.
  ~TGIFGraphicControlExtension() override;

  std::uint8_t ExtensionLabel() const override { return bsGraphicControlExtension; }
  TGraphicControlBlock& Block() { return FBlock; }
  const TGraphicControlBlock& Block() const { return FBlock; }

  bool Transparent() const { return (FBlock.PackedFields & 0x01) != 0; }
  // Also sets the frame's Transparent.
  void SetTransparent(bool transparent);
  int TransparentColorIndex() const { return FBlock.TransparentColorIndex; }
  // An index not below the count of the frame's non-empty effective table
  // warns "Invalid color index" and stores 0.
  void SetTransparentColorIndex(int index);
  // The colour of the transparent index in the frame's effective table.
  TColor TransparentColor() const;
  int Delay() const { return FBlock.DelayTime; }
  void SetDelay(int delay) { FBlock.DelayTime = std::uint16_t(delay); }
  bool UserInput() const { return (FBlock.PackedFields & 0x02) != 0; }
  void SetUserInput(bool userInput);
  TDisposalMethod Disposal() const { return TDisposalMethod((FBlock.PackedFields >> 2) & 7); }
  void SetDisposal(int disposal);

  // Copies the fields of an extension of the same class.
  void Assign(TPersistent* source) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // Writer

private:
  TGraphicControlBlock FBlock;
};

struct TTextBlock {
  std::uint8_t BlockSize = 12;
  std::uint16_t Left = 0;
  std::uint16_t Top = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t CharWidth = 0;
  std::uint8_t CharHeight = 0;
  std::uint8_t ForegroundColorIndex = 0;
  std::uint8_t BackgroundColorIndex = 0;
};

class TGIFTextExtension : public TGIFExtension {
  BV_CLASS(TGIFTextExtension, TGIFExtension)
public:
  using TGIFExtension::TGIFExtension;
  std::uint8_t ExtensionLabel() const override { return bsPlainTextExtension; }
  TTextBlock& Block() { return FBlock; }
  const TTextBlock& Block() const { return FBlock; }
  // One line per data sub-block read.
  std::vector<std::string>& Text() { return FText; }
  const std::vector<std::string>& Text() const { return FText; }

  // Copies the fields of an extension of the same class.
  void Assign(TPersistent* source) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // Writer

private:
  TTextBlock FBlock;
  std::vector<std::string> FText;
};

class TGIFCommentExtension : public TGIFExtension {
  BV_CLASS(TGIFCommentExtension, TGIFExtension)
public:
  using TGIFExtension::TGIFExtension;
  std::uint8_t ExtensionLabel() const override { return bsCommentExtension; }
  // One line per data sub-block read.
  std::vector<std::string>& Comment() { return FComment; }
  const std::vector<std::string>& Comment() const { return FComment; }

  // Copies the fields of an extension of the same class.
  void Assign(TPersistent* source) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // Writer

private:
  std::vector<std::string> FComment;
};

// 8-byte identifier and 3-byte authentication code.
using TGIFApplicationIdentifier = std::array<std::uint8_t, 11>;

class TGIFApplicationExtension : public TGIFExtension {
  BV_CLASS(TGIFApplicationExtension, TGIFExtension)
public:
  using TGIFExtension::TGIFExtension;
  std::uint8_t ExtensionLabel() const override { return bsApplicationExtension; }
  // From the block size: 11 -> the class registered for the identifier
  // (else the unknown kind), 10 -> the unknown kind, otherwise this class.
  static TGIFExtensionClass ResolveClass(TStream* stream);

  const TGIFApplicationIdentifier& Identifier() const { return FIdentifier; }
  void SetIdentifier(const TGIFApplicationIdentifier& identifier) { FIdentifier = identifier; }
  // The 8 identifier and 3 authentication characters as text.
  std::string IdentifierText() const;
  void SetIdentifierText(const std::string& text);

  // Copies the fields of an extension of the same class.
  void Assign(TPersistent* source) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // Writer
  // The data after the identifier: sub-blocks up to and including the
  // terminating zero-size one.
  virtual void WriteBlocks(TStream* stream);  // Writer
  virtual void ReadBlocks(TStream* stream);

protected:
  TGIFApplicationIdentifier FIdentifier{};
};

// A data sub-block kept as read.
class TGIFBlock : public TObject {
public:
  TGIFBlock() = default;
  explicit TGIFBlock(std::vector<std::uint8_t> data) : FData(std::move(data)) {}
  int Size() const { return int(FData.size()); }
  std::vector<std::uint8_t>& Data() { return FData; }
  const std::vector<std::uint8_t>& Data() const { return FData; }
  // The size byte, then that many bytes (fewer when the stream ends).
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream) const;  // Writer

private:
  std::vector<std::uint8_t> FData;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
  BV_CLASS(TGIFUnknownAppExtension, TGIFApplicationExtension)
public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  static TGIFExtensionClass ResolveClass(TStream*) { return nullptr; }

  std::vector<std::unique_ptr<TGIFBlock>>& Blocks() { return FBlocks; }
  const std::vector<std::unique_ptr<TGIFBlock>>& Blocks() const { return FBlocks; }

  void WriteBlocks(TStream* stream) override;  // Writer
  // Copies the fields of an extension of the same class.
  void Assign(TPersistent* source) override;
  void ReadBlocks(TStream* stream) override;

private:
  std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
  BV_CLASS(TGIFAppExtNSLoop, TGIFApplicationExtension)
public:
  // Identifier "NETSCAPE2.0".
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  static TGIFExtensionClass ResolveClass(TStream*) { return nullptr; }

  // 0 = endless.
  int Loops() const { return FLoops; }
  void SetLoops(int loops) { FLoops = std::uint16_t(loops); }
  std::uint32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(std::uint32_t size) { FBufferSize = size; }

  void WriteBlocks(TStream* stream) override;  // Writer
  // Copies the fields of an extension of the same class.
  void Assign(TPersistent* source) override;
  void ReadBlocks(TStream* stream) override;

private:
  std::uint16_t FLoops = 0;
  std::uint32_t FBufferSize = 0;
};

// ---------------------------------------------------------------------------
// Registries: label -> class and application identifier -> class, searched
// from the last entry (later registrations win). Made on first use, freed by
// FinalizeGIFImage.

struct TExtensionRegItem {
  std::uint8_t Label;
  TGIFExtensionClass Class;
};

class TExtensionList {
public:
  void Add(std::uint8_t label, TGIFExtensionClass cls);
  TGIFExtensionClass Find(std::uint8_t label) const;
  void Remove(TGIFExtensionClass cls);
  int Count() const { return int(FItems.size()); }

private:
  std::vector<TExtensionRegItem> FItems;
};

struct TAppExtensionRegItem {
  TGIFApplicationIdentifier Identifier;
  TGIFExtensionClass Class;
};

class TAppExtensionList {
public:
  void Add(const TGIFApplicationIdentifier& identifier, TGIFExtensionClass cls);
  void Add(const std::string& identifier, TGIFExtensionClass cls);
  TGIFExtensionClass Find(const TGIFApplicationIdentifier& identifier) const;
  void Remove(TGIFExtensionClass cls);
  int Count() const { return int(FItems.size()); }

private:
  std::vector<TAppExtensionRegItem> FItems;
};

TExtensionList& ExtensionList();
TAppExtensionList& AppExtensionList();
void RegisterExtension(std::uint8_t label, TGIFExtensionClass cls);
void RegisterAppExtension(const std::string& identifier, TGIFExtensionClass cls);

// ---------------------------------------------------------------------------
// The picture

class TGIFImage : public TGraphic {
  BV_CLASS(TGIFImage, TGraphic)
public:
  // An empty image with the process-wide defaults.
  TGIFImage();
  // Stops the painters first.
  ~TGIFImage() override;

  TGIFHeader* Header() const { return FHeader.get(); }
  TGIFImageList* Images() const { return FImages.get(); }
  TGIFGlobalColorMap* GlobalColorMap() const { return FHeader->ColorMap(); }
  int Count() const { return FImages->Count(); }
  TGIFSubImage* Frame(int index) const { return FImages->SubImages(index); }

  int GetWidth() const override;
  int GetHeight() const override;
  // "Image width/height too small for contained frames" when a frame would
  // not fit; else stores the size, drops the cached bitmap, reports a change.
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  bool GetEmpty() const override;
  // Any frame is transparent.
  bool GetTransparent() const override;

  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // Writer
  // Stops the painters, frees the frames, clears the global table and the
  // screen size, drops the palette.
  void ClearAll();
  // A TGIFSubImage of this image that is not yet in the list is added as it
  // is (the list takes it); another frame is copied; any other TGraphic is
  // converted into a new frame. Answers the new frame's index.
  int AddFrame(TPersistent* source);
  // From another TGIFImage: a copy of header, options and every frame. From
  // anything else: a single converted frame.
  void Assign(TPersistent* source) override;
  // Always raise "Clipboard operations not supported for GIF objects".
  void LoadFromClipboardFormat(std::uint16_t format);
  void SaveToClipboardFormat(std::uint16_t& format);

  // Calls OnWarning when assigned.
  virtual void Warn(TObject* sender, TGIFSeverity severity, const std::string& message);
  // Reports progress through OnProgress.
  void DoProgress(TProgressStage stage, std::uint8_t percentDone, const std::string& message);
  // Marks the image modified and fires OnChange.
  void Changed() override;

  TGIFDrawOptions PaintOptions() const { return FDrawOptions; }
  void SetPaintOptions(TGIFDrawOptions options) { FDrawOptions = options; }
  int ReductionMethod() const { return FReductionMethod; }
  void SetReductionMethod(int method) { FReductionMethod = method; }
  int ReductionBits() const { return FReductionBits; }
  void SetReductionBits(int bits) { FReductionBits = bits; }
  int DitherMethod() const { return FDitherMethod; }
  void SetDitherMethod(int method) { FDitherMethod = method; }
  int Encoding() const { return FEncoding; }
  void SetEncoding(int encoding) { FEncoding = encoding; }
  TGIFThreadPriority PainterPriority() const { return FThreadPriority; }
  void SetPainterPriority(TGIFThreadPriority priority) { FThreadPriority = priority; }
  int SpeedPercent() const { return FSpeedPercent; }
  void SetSpeedPercent(int speed) { FSpeedPercent = speed; }
  // clNone when the background is not set explicitly.
  TColor ExplicitBackground() const { return FExplicitBackground; }
  void SetExplicitBackground(TColor color) { FExplicitBackground = color; }

  TGIFWarning OnWarning;
  // Painter events (copied into each painter when it is made).
  TNotifyEvent OnStartPaint;
  TNotifyEvent OnPaint;
  TNotifyEvent OnAfterPaint;
  TNotifyEvent OnLoop;
  TNotifyEvent OnEndPaint;

  // Writer
  // options: sum of 1 crop, 2 merge, 4 cleanup, 8 sort colour tables,
  // 16 reduce colours.
  void OptimizeFrames(int options, int reductionMethod, int reductionBits, int ditherMethod);
  // Component streaming: optimises first when GIFImageOptimizeOnStream.
  void WriteData(TStream* stream);

  // Colour reduction
  // AddFrame for a non-GIF graphic: a new frame assigned from it.
  int AddConvertedFrame(TGraphic* source);
  // Assign from anything but a TGIFImage: a single converted frame; on a
  // conversion error the inherited Assign.
  void AssignConverted(TPersistent* source);

  // Rendering
  void Draw(TGIFCanvas& canvas, const TRect& rect);
  TPaletteHandle GetPalette();
  void SetPalette(const TPaletteHandle& palette);
  // The cached bitmap (made on demand; nullptr for an empty image).
  TBitmap* Bitmap();
  TGIFPainter* CreatePainter(TGIFPainter** slot, TGIFCanvas& canvas, TGIFDrawOptions options, const TRect& rect);
  void StopDrawPainter();
  void StopAllPainters();
  std::mutex& PainterLock() { return FPainterLock; }
  std::vector<TGIFPainter*>& Painters() { return FPainters; }

protected:
  void AssignTo(TPersistent* dest) override;  // Rendering
  // Drops the cached bitmap (Rendering frees what it holds).
  void FreeBitmap();

  friend class TGIFSubImage;
  friend class TGIFImageList;

  // Pixels allocated over all frames (checked against the picture limits).
  std::int64_t FAllocatedPixels = 0;

  std::unique_ptr<TGIFHeader> FHeader;
  std::unique_ptr<TGIFImageList> FImages;
  std::mutex FPainterLock;
  std::vector<TGIFPainter*> FPainters;
  TPaletteHandle FGlobalPalette;
  TGIFDrawOptions FDrawOptions;
  int FReductionMethod;
  int FReductionBits;
  int FDitherMethod;
  int FEncoding;
  TGIFThreadPriority FThreadPriority;
  int FSpeedPercent;
  TColor FExplicitBackground;

  // Rendering
  // Frees the painters that have ended (main thread).
  void ReapPainters();
  // Stops one painter and waits until it has ended.
  void StopPainter(TGIFPainter* painter);
  // Cuts loose the painters StopAllPainters could not wait for: those whose
  // own event called it, further up the main thread's stack.
  void DetachPainters();
  std::unique_ptr<TBitmap> FBitmap;
  // The canvas the draw painter paints the cached bitmap through.
  std::shared_ptr<TGIFCanvas> FBitmapCanvas;
  TGIFPainter* FDrawPainter = nullptr;
  bool FDrawing = false;
  bool FPaletteLookup = false;
  bool FPaletteChanged = false;
};
