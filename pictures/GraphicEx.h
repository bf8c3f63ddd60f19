#pragma once
// The picture readers' common base and the program's picture-format list.
//
// TGraphicExGraphic is a class-library bitmap that a reader fills from a file
// held whole in memory: a file is read whole by the whole-file reader (never
// mapped: a file another process shortens would kill us with SIGBUS), a
// memory stream is read in place, any other stream is copied once. Readers
// override ReadInfo (header into ImageProperties) and LoadImage (pixels into
// the bitmap) and read their bytes through TByteCursor, whose reads past the
// end raise "Stream Lesefehler in %s Datei.".
//
// The format list maps extensions to the reader classes; InitializeGraphicEx
// fills it in the program's start-up order.

#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ByteCursor.h"
#include "pictures/ColorManager.h"
#include "pictures/FileFormatList.h"
#include "pictures/GraphicCompression.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// --- texts ---

// The readers' errors, raised as EInvalidGraphic with %s filled by the
// format's short name ("PNG", "TIF/TIFF", "PSD/PDD").
inline constexpr TResourceString SInvalidImage{"GraphicEx.SInvalidImage",
    "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes %s Bildformat."};
inline constexpr TResourceString SInvalidColorFormat{"GraphicEx.SInvalidColorFormat",
    "Ungültiges Farbformat in %s Bild."};
// SStreamReadError is the cursor's (framework/vcl/ByteCursor.h).
// Filled with SCompressionFormat and the format's name.
inline constexpr TResourceString SUnsupportedFeature{"GraphicEx.SUnsupportedFeature",
    "Bild konnte nicht geladen werden. %s nicht unterstützt für %s Dateien."};
inline constexpr TResourceString SCompressionFormat{"GraphicEx.SCompressionFormat", "Das Kompressionsformat ist"};
inline constexpr TResourceString SInvalidCRC{"GraphicEx.SInvalidCRC",
    "Bild konnte nicht geladen werden. Ein CRC Fehler ist in der %s Datei aufgetreten."};
inline constexpr TResourceString SDecompressionError{"GraphicEx.SDecompressionError",
    "Bild konnte nicht geladen werden. Kompressionsfehler in %s Datei gefunden."};
inline constexpr TResourceString SExtraCompressedData{"GraphicEx.SExtraCompressedData",
    "Bild konnte nicht geladen werden. Zuviele komprimierte Daten in %s Datei gefunden."};
inline constexpr TResourceString SInvalidPalette{"GraphicEx.SInvalidPalette",
    "Bild konnte nicht geladen werden. Palette in %s Datei ist ungültig."};
inline constexpr TResourceString SUnknownCriticalChunk{"GraphicEx.SUnknownCriticalChunk",
    "PNG Bild konnte nicht geladen werden. Unerwarteter, aber als kritisch markierter Chunk gefunden."};
inline constexpr TResourceString SInvalidLayerData{"GraphicEx.SInvalidLayerData",
    "Bild ist ungültig. Ebenendaten sind defekt."};

// What the readers' progress sections say they are doing.
inline constexpr TResourceString SPreparing{"GraphicEx.SPreparing", "Vorbereitung..."};
inline constexpr TResourceString SLoadingData{"GraphicEx.SLoadingData", "Daten werden geladen..."};
inline constexpr TResourceString SUpsampling{"GraphicEx.SUpsampling", "Upsampling..."};
inline constexpr TResourceString STransferring{"GraphicEx.STransferring", "Übertragung..."};

// The text with its "%s" placeholders filled from the left (a third and
// further placeholder stay as they are).
std::string GraphicExText(std::string_view text, std::string_view first = {}, std::string_view second = {});
// Raises EInvalidGraphic with GraphicExText(text, first, second).
[[noreturn]] void GraphicExError(std::string_view text, std::string_view first = {}, std::string_view second = {});
// The same with the resource string's current text.
std::string GraphicExText(const TResourceString& text, std::string_view first = {}, std::string_view second = {});
[[noreturn]] void GraphicExError(const TResourceString& text, std::string_view first = {},
                                 std::string_view second = {});

// --- properties ---

// How the file stores its samples.
using TImageFlags = std::uint8_t;
inline constexpr TImageFlags ifTiled = 1;
inline constexpr TImageFlags ifBigEndian = 2;
inline constexpr TImageFlags ifMinIsWhite = 4;
inline constexpr TImageFlags ifReversedBits = 8;
inline constexpr TImageFlags ifGamma = 16;

// The compression of the pixel data.
enum TPackingKind : std::uint8_t {
  pkUnknown,
  pkNone,
  pkRLE,
  pkPackBits,
  pkLZW,
  pkFax3,
  pkFax3_2D,
  pkCCITTRLE,
  pkFax4,
  pkCCITTRLEW,
  pkLZ77,
  pkJPEG,
  pkOldJPEG,
  pkThunderScan,
  pkNeXT,
  pkIT8CTPad,
  pkIT8LW,
  pkIT8MP,
  pkIT8BL,
  pkPixarFilm,
  pkPixarLog,
  pkDCS,
  pkJBIG,
  pkPCDHuffman,
  pkPSDZip,           // Photoshop: deflate
  pkPSDZipPredicted,  // Photoshop: deflate over row differences
};

// What a reader found in the file's header; valid until the next load.
struct TImageProperties {
  std::uint32_t FormatVersion = 0;  // TIFF 42, GIF 87 or 89, Paint Shop Pro major version
  TImageFlags Flags = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TSampleScheme Scheme = ssUnknown;
  std::uint8_t SampleBits = 0;   // bits per sample
  std::uint8_t SampleCount = 0;  // samples per pixel
  std::uint8_t PixelBits = 0;    // bits per pixel
  TPackingKind Packing = pkUnknown;
  float SourceGamma = 0;  // 1.0 when the file states none
  float DpiX = 0;
  float DpiY = 0;
  bool IsInterlaced = false;  // GIF, PNG
  bool WithAlpha = false;     // TIFF, PNG
  std::uint32_t PageCount = 0;  // TIFF, Photo CD
  std::string CommentText;      // GIF comment extensions, PNG "Comment" texts
  bool IsOverview = false;      // Photo CD overview file
  std::uint8_t Rotation = 0;    // Photo CD, 0 to 3
  bool OwnPalette = false;      // GIF image with a local colour table
  bool RowsUpward = false;      // RLA rows stored bottom to top
  std::uint8_t RowFilter = 0;   // PNG filter method
  std::uint16_t Orientation = 0;  // TIFF

  bool operator==(const TImageProperties&) const = default;
};

// --- progress ---

// One level of a reader's progress: Position runs from 0 to 1 within the
// section; the section is ParentShare of its parent and TransformFactor
// (the parents' factors times the share) of the whole load.
struct TProgressSection {
  float Position = 0;
  float ParentShare = 0;
  float TransformFactor = 0;
  std::string Message;
};

// --- the file read whole ---

// A file's bytes, read whole and only read: every mode (0 and 1 "create
// anew" and "open or create", 2 "open existing") just reads an existing file,
// never creating or truncating one. A missing, unreadable, empty or
// non-regular file (pipe, device) or one over 1 GiB raises EFOpenError and
// nothing is read.
class TFileMapping : public TObject {
  BV_CLASS(TFileMapping, TObject)
public:
  TFileMapping(const std::string& fileName, int mode);
  // The whole stream from its first byte, whatever its position, which it
  // keeps. Raises EReadError for a stream that cannot move to its start and
  // EStreamError for one over 1 GiB; an empty stream gives no bytes.
  explicit TFileMapping(TStream* stream);

  const std::string& FileName() const { return FFileName; }
  std::uint64_t Size() const { return FBytes.size(); }
  const std::uint8_t* Memory() const { return reinterpret_cast<const std::uint8_t*>(FBytes.data()); }

private:
  std::string FFileName;
  std::string FBytes;
};

// --- the reader base ---

class TGraphicExGraphic;

// The class reference of the readers, with their class function.
struct TGraphicExGraphicClass : TClass {
  using TClass::TClass;
  // Whether the bytes hold a file of the class's format.
  virtual bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) const = 0;
};

class TGraphicExGraphic : public TBitmap {
public:
  using MetaIntf = TGraphicExGraphicClass;
  template <class T, class M>
  struct MetaImpl : TBitmap::MetaImpl<T, M> {
    bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) const override {
      return T::IsOwnFormat(memory, size);
    }
  };
  BV_CLASS(TGraphicExGraphic, TBitmap)
public:
  TGraphicExGraphic();
  ~TGraphicExGraphic() override;

  // A reader source brings its properties along, then the bitmap is copied;
  // any other source leaves the properties as they were.
  void Assign(TPersistent* source) override;

  // Image 0 of the file or stream.
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromStream(TStream* stream) override;

  // The base knows no format.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The file is read whole first; a failure to read it raises and loads nothing.
  void LoadFromFileAt(const std::string& fileName, std::uint32_t imageIndex);
  // The whole stream from its first byte is the picture, whatever the
  // stream's position: a memory stream is read in place, any other stream is
  // copied once (its position stays).
  void LoadFromStreamAt(TStream* stream, std::uint32_t imageIndex);
  // The module's raw-data resource (RT_RCDATA) of that name; a missing one
  // raises EResNotFound.
  void LoadFromResourceName(TModuleHandle module, const std::string& resourceName, std::uint32_t imageIndex);

  // Fills the bitmap from a whole file in memory. The base frees the decoder
  // and empties the bitmap; every reader calls it first. The image index
  // selects a page or resolution where the format has several (else ignored).
  virtual void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex);
  // ReadInfo over the whole file.
  virtual bool ReadInfoFromFile(const std::string& fileName, std::uint32_t imageIndex);
  // ReadInfo over the whole stream (as LoadFromStreamAt takes it); the
  // stream's position stays.
  virtual bool ReadInfoFromStream(TStream* stream, std::uint32_t imageIndex);
  // Fills ImageProperties from the file's header and says whether the file
  // is of the reader's format. The base clears the record, sets SourceGamma
  // to 1 and says yes; readers call it first.
  virtual bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex);

  const TImageProperties& ImageProperties() const { return FImageProperties; }
  TColorManager* ColorManager() const { return FColorManager.get(); }
  TDecoder* Decoder() const { return FDecoder.get(); }

  // The progress state: the open sections (innermost last), the rectangle
  // reported and the fraction of the whole load done (0 to 1).
  const std::vector<TProgressSection>& ProgressSections() const { return FProgressStack; }
  const TRect& ProgressRect() const { return FProgressRect; }
  float ProgressFraction() const { return FPercentDone; }

protected:
  // Progress in nested sections, each a share of its parent, reported
  // through OnProgress with the whole load's percentage.
  //
  // Clears the sections; the rectangle becomes 0, 0, width, height.
  void BeginProgress(int width, int height);
  // Opens a section of sharePercent of the current one (0: the rest of it);
  // the first section is the whole load. Reports psStarting for the first
  // section, else psRunning, with the message.
  void StartSection(float sharePercent, const std::string& message);
  // Moves the current section amountPercent of its length on (it stops at
  // its end) and the rectangle by the offsets; reports psRunning.
  void AdvanceSection(float amountPercent, int offsetX, int offsetY, bool redrawNow);
  // Closes the current section, counting what it had not advanced as done;
  // reports psEnding when it was the last, else psRunning.
  void FinishSection(bool redrawNow);

  std::unique_ptr<TColorManager> FColorManager;
  // The decoder of the load under way; freed when a load starts and ends.
  std::unique_ptr<TDecoder> FDecoder;
  TImageProperties FImageProperties;

private:
  void LoadFrom(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex);
  void ReportProgress(TProgressStage stage, bool redrawNow, const std::string& message);

  std::vector<TProgressSection> FProgressStack;
  TRect FProgressRect;
  float FPercentDone = 0;
};

// --- the format list ---

// The one list of the module; nullptr outside InitializeGraphicEx /
// FinalizeGraphicEx.
extern TFileFormatList* PictureFormats;

// Makes the list and registers the formats read so far (once, however often
// it is called); FinalizeGraphicEx removes them and frees the list.
void InitializeGraphicEx();
void FinalizeGraphicEx();
