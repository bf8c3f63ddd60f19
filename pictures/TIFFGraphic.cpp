#include "pictures/TIFFGraphic.h"

#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/PixelRows.h"
#include "platform/LittleEndian.h"
#include "platform/StringConv.h"

#include <tiffio.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// libtiff's warnings (unknown tags, odd but readable values) are of interest
// only when looking into one file: QT_LOGGING_RULES="brisvue.tiff.debug=true".
Q_LOGGING_CATEGORY(lcTIFF, "brisvue.tiff", QtInfoMsg)

// libtiff's messages are cut to this length, as its own buffers do.
constexpr std::size_t kMaxMessageLength = 1000;

std::string FormatMessage(const char* format, va_list args) {
  char text[kMaxMessageLength + 1];
  const int written = std::vsnprintf(text, sizeof text, format, args);
  // Tag values quoted in a message may be any bytes.
  return written < 0 ? std::string() : AnsiToUtf8(text);
}

// --- libtiff over a file in memory ---

// One libtiff handle over bytes in memory. libtiff reads through the
// procedures below, which never touch a byte outside the data, or straight
// from the data as a mapped file, checked by libtiff itself; its errors
// are recorded here (the first one is the cause, later ones follow from it)
// and raised by the reader once the library call has returned.
class TTIFFFile {
public:
  TTIFFFile(const std::uint8_t* data, std::uint64_t size) : FData(data), FSize(size) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TTIFFFile::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TTIFFFile::OnWarning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxTIFFAllocation));
    FTif = TIFFClientOpenExt("", "r", static_cast<thandle_t>(this), &TTIFFFile::ReadProc, &TTIFFFile::WriteProc,
                             &TTIFFFile::SeekProc, &TTIFFFile::CloseProc, &TTIFFFile::SizeProc, &TTIFFFile::MapProc,
                             &TTIFFFile::UnmapProc, options);
    TIFFOpenOptionsFree(options);
  }
  ~TTIFFFile() {
    if (FTif != nullptr) TIFFClose(FTif);
  }
  TTIFFFile(const TTIFFFile&) = delete;
  TTIFFFile& operator=(const TTIFFFile&) = delete;

  // Null when libtiff could not open the data.
  TIFF* Handle() const { return FTif; }
  bool Failed() const { return FFailed; }
  void ClearError() {
    FFailed = false;
    FError.clear();
  }
  // Raises what libtiff reported since the last check, if anything.
  void RaiseIfFailed() const {
    if (FFailed) Raise();
  }
  // Raises libtiff's message, or the reader's own where libtiff gave none.
  [[noreturn]] void Raise(const std::string& fallback = {}) const {
    if (FFailed && !FError.empty()) throw EInvalidGraphic(FError);
    if (!fallback.empty()) throw EInvalidGraphic(fallback);
    GraphicExError(SInvalidImage, STIFFFormatName);
  }

private:
  static TTIFFFile* Of(thandle_t handle) { return static_cast<TTIFFFile*>(handle); }

  static tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    TTIFFFile* file = Of(handle);
    if (size <= 0 || file->FPosition >= file->FSize) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->FSize - file->FPosition);
    std::memcpy(buffer, file->FData + file->FPosition, static_cast<std::size_t>(count));
    file->FPosition += count;
    return static_cast<tmsize_t>(count);
  }
  static tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
  // A position outside the data fails (the position stays); from the end,
  // the offset counts forward like lseek's.
  static toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TTIFFFile* file = Of(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
      base = static_cast<std::int64_t>(file->FPosition);
    else if (whence == SEEK_END)
      base = static_cast<std::int64_t>(file->FSize);
    else if (whence != SEEK_SET)
      return static_cast<toff_t>(-1);
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<std::int64_t>(offset), &target) || target < 0 ||
        static_cast<std::uint64_t>(target) > file->FSize)
      return static_cast<toff_t>(-1);
    file->FPosition = static_cast<std::uint64_t>(target);
    return file->FPosition;
  }
  static int CloseProc(thandle_t handle) {
    Of(handle)->FPosition = 0;
    return 0;
  }
  static toff_t SizeProc(thandle_t handle) { return Of(handle)->FSize; }
  // The data is offered as libtiff's view of a mapped file, which it reads
  // in place (never writing to it, as mapped files are read-only) and checks
  // every strip and tile against. Besides sparing a copy of each strip, this
  // is the path libtiff 4.5 reads uncompressed tiles through its RGBA
  // interface on: without a mapping that fails with "Invalid tile byte count".
  static int MapProc(thandle_t handle, void** base, toff_t* size) {
    TTIFFFile* file = Of(handle);
    *base = const_cast<std::uint8_t*>(file->FData);
    *size = file->FSize;
    return 1;
  }
  static void UnmapProc(thandle_t, void*, toff_t) {}

  // Both return 1: handled, libtiff's process-wide handlers stay silent.
  // Nothing may leave them by an exception (they run inside libtiff).
  static int OnError(TIFF*, void* userData, const char* /*module*/, const char* format, va_list args) {
    TTIFFFile* file = static_cast<TTIFFFile*>(userData);
    const bool first = !file->FFailed;
    file->FFailed = true;
    if (first) {
      try {
        file->FError = FormatMessage(format, args);
      } catch (...) {
        file->FError.clear();  // the reader's own message stands in
      }
    }
    return 1;
  }
  static int OnWarning(TIFF*, void*, const char* /*module*/, const char* format, va_list args) {
    try {
      if (lcTIFF().isDebugEnabled()) qCDebug(lcTIFF, "%s", FormatMessage(format, args).c_str());
    } catch (...) {
    }
    return 1;
  }

  const std::uint8_t* FData;
  std::uint64_t FSize;
  std::uint64_t FPosition = 0;
  bool FFailed = false;
  std::string FError;
  TIFF* FTif = nullptr;
};

// --- properties ---

TPackingKind PackingOf(std::uint16_t compression, std::uint32_t group3Options) {
  switch (compression) {
    case 1: return pkNone;
    case 2: return pkCCITTRLE;
    case 3: return (group3Options & 1) != 0 ? pkFax3_2D : pkFax3;
    case 4: return pkFax4;
    case 5: return pkLZW;
    case 6: return pkOldJPEG;
    case 7: return pkJPEG;
    case 8:
    case 32946: return pkLZ77;
    case 32766: return pkNeXT;
    case 32771: return pkCCITTRLEW;
    case 32773: return pkPackBits;
    case 32809: return pkThunderScan;
    case 32895: return pkIT8CTPad;
    case 32896: return pkIT8LW;
    case 32897: return pkIT8MP;
    case 32898: return pkIT8BL;
    case 32908: return pkPixarFilm;
    case 32909: return pkPixarLog;
    case 32947: return pkDCS;
    case 34661: return pkJBIG;
    default: return pkUnknown;
  }
}

TSampleScheme SchemeOf(std::uint16_t photometric, std::uint16_t samples) {
  switch (photometric) {
    case 0:
    case 1: return ssGray;
    case 2: return samples > 3 ? ssRGBA : ssRGB;
    case 3: return ssIndexed;
    case 5: return ssCMYK;
    case 6: return ssYCbCr;
    case 8: return ssLab;
    case 10: return ssITULab;
    case 32844: return ssLogL;
    case 32845: return ssLogLuv;
    default: return ssUnknown;
  }
}

// The layout of the current directory as the reader needs it; the properties
// record holds only 8 bits of depth and sample count.
struct TLayout {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint16_t BitsPerSample = 1;
  std::uint16_t SamplesPerPixel = 1;
  std::uint16_t Photometric = 0;
};

TLayout ReadLayout(TIFF* tif) {
  TLayout layout;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.Width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.Height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.BitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.SamplesPerPixel);
  // libtiff supplies a photometric interpretation it can guess when the tag is missing.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.Photometric)) layout.Photometric = 0xFFFF;
  return layout;
}

void ReadProperties(TIFF* tif, TImageProperties& p) {
  const TLayout layout = ReadLayout(tif);
  p.FormatVersion = 42;
  p.Width = static_cast<std::int32_t>(std::min<std::uint32_t>(layout.Width, INT32_MAX));
  p.Height = static_cast<std::int32_t>(std::min<std::uint32_t>(layout.Height, INT32_MAX));
  std::uint16_t orientation = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  p.Orientation = orientation;
  p.SampleCount = static_cast<std::uint8_t>(layout.SamplesPerPixel);
  p.SampleBits = static_cast<std::uint8_t>(layout.BitsPerSample);
  p.PixelBits = static_cast<std::uint8_t>(layout.SamplesPerPixel * layout.BitsPerSample);

  if (TIFFIsTiled(tif)) p.Flags |= ifTiled;
  if (layout.Photometric == PHOTOMETRIC_MINISWHITE) p.Flags |= ifMinIsWhite;
  std::uint16_t fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
  if (fillOrder == FILLORDER_LSB2MSB) p.Flags |= ifReversedBits;

  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  p.WithAlpha = extraCount == 1 && extra != nullptr &&
                (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);

  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  std::uint32_t group3Options = 0;
  if (compression == COMPRESSION_CCITTFAX3) TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &group3Options);
  p.Packing = PackingOf(compression, group3Options);
  p.Scheme = SchemeOf(layout.Photometric, layout.SamplesPerPixel);

  float dpiX = 0, dpiY = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &dpiX);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &dpiY);
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) {
    dpiX *= 2.54f;
    dpiY *= 2.54f;
  }
  p.DpiX = dpiX;
  p.DpiY = dpiY;
}

// Makes image imageIndex the current one; false when the file has none of that number.
bool SelectImage(TTIFFFile& file, std::uint32_t imageIndex) {
  const int selected = TIFFSetDirectory(file.Handle(), static_cast<tdir_t>(imageIndex));
  file.RaiseIfFailed();
  return selected != 0;
}

// --- pixels ---

// 32-bit pixels from libtiff's RGBA reading into the bitmap's order: red in
// the lowest byte becomes blue, green and alpha stay.
void ExchangeRedAndBlue(std::uint32_t* pixels, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    pixels[i] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
  }
}

// Straight colour from premultiplied colour c at alpha a: c × 255 ÷ a,
// rounded to nearest, at most 255; a table, as the division would cost more
// than libtiff's whole decoding of some files.
struct TUnpremultiplyTable {
  std::uint8_t Value[256][256];
  TUnpremultiplyTable() {
    for (std::uint32_t a = 0; a < 256; ++a)
      for (std::uint32_t c = 0; c < 256; ++c)
        Value[a][c] = static_cast<std::uint8_t>(a == 0 ? c : std::min<std::uint32_t>((c * 255 + a / 2) / a, 255));
  }
};

// The same exchange for premultiplied pixels, which also become straight.
void ExchangeRedAndBlueUnpremultiplied(std::uint32_t* pixels, std::uint64_t count) {
  static const TUnpremultiplyTable table;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    const std::uint32_t a = v >> 24;
    if (a == 0xFF) {
      pixels[i] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    } else {
      const std::uint8_t* straight = table.Value[a];
      pixels[i] = (a << 24) | std::uint32_t(straight[v & 0xFF]) << 16 | std::uint32_t(straight[(v >> 8) & 0xFF]) << 8 |
                  straight[(v >> 16) & 0xFF];
    }
  }
}

// Whether libtiff's RGBA reading hands over premultiplied colour for an
// image with this alpha: associated alpha is premultiplied in the file, and
// libtiff premultiplies unassociated alpha itself, except for grey with its
// alpha in the same plane, which it passes on as it is.
bool RGBAIsPremultiplied(std::uint16_t alpha, std::uint16_t photometric, std::uint16_t planarConfig) {
  if (alpha == EXTRASAMPLE_ASSOCALPHA) return true;
  if (alpha != EXTRASAMPLE_UNASSALPHA) return false;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  return !(grey && planarConfig == PLANARCONFIG_CONTIG);
}

// Mirrors each row of a palette bitmap.
void MirrorRows(TBitmap& bitmap) {
  const int width = bitmap.GetWidth();
  const int bits = bitmap.BitsPerPixel();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    if (bits == 8) {
      std::reverse(row, row + width);
    } else {
      for (int left = 0, right = width - 1; left < right; ++left, --right) {
        const std::uint8_t l = GetPixelIndex(row, left, bits);
        SetPixelIndex(row, left, bits, GetPixelIndex(row, right, bits));
        SetPixelIndex(row, right, bits, l);
      }
    }
  }
}

// The size libtiff decodes at once (a strip or a tile, of one plane), checked
// before the bitmap is made: a forged directory claiming huge strips fails
// here instead of reserving gigabytes.
std::uint64_t DecodeUnitSize(TTIFFFile& file) {
  TIFF* tif = file.Handle();
  const std::uint64_t size = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  file.RaiseIfFailed();
  if (size == 0) file.Raise();
  if (size > static_cast<std::uint64_t>(kMaxTIFFAllocation))
    file.Raise("Ein Streifen oder eine Kachel der TIF/TIFF Datei ist zu groß (" + std::to_string(size) + " Bytes).");
  return size;
}

// Reads the rows of a one-sample grey or palette image strip by strip or
// tile by tile and hands each to the colour manager, into the bitmap row its
// orientation gives. The layout is checked when the reader is made, before
// the bitmap is.
class TRowReader {
public:
  TRowReader(TTIFFFile& file, TColorManager& colorManager, const TLayout& layout, bool flip)
      : FFile(file), FColorManager(colorManager), FLayout(layout), FFlip(flip),
        FOutputBits(colorManager.GetOutputBits()), FTiled(TIFFIsTiled(file.Handle()) != 0),
        FBufferSize(DecodeUnitSize(file)) {
    TIFF* tif = file.Handle();
    if (FTiled) {
      TIFFGetField(tif, TIFFTAG_TILEWIDTH, &FTileWidth);
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &FTileHeight);
      FRowSize = TIFFTileRowSize64(tif);
      if (FTileWidth == 0 || FTileHeight == 0 || FRowSize == 0 || FBufferSize < FRowSize * FTileHeight) FFile.Raise();
    } else {
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &FRowsPerStrip);
      if (FRowsPerStrip == 0 || FRowsPerStrip > layout.Height) FRowsPerStrip = layout.Height;
      // A row of the buffer is ⌈bits × width ÷ 8⌉ bytes: libtiff's scan line for one sample.
      FRowSize = (std::uint64_t(layout.BitsPerSample) * layout.Width + 7) / 8;
      FScanline = TIFFScanlineSize64(tif);
      if (FRowSize == 0 || FScanline < FRowSize || FBufferSize < FScanline * FRowsPerStrip) FFile.Raise();
    }
    FFile.RaiseIfFailed();
  }

  void Read(TBitmap& bitmap) {
    FBitmap = &bitmap;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(FBufferSize));
    if (FTiled)
      ReadTiles(buffer);
    else
      ReadStrips(buffer);
  }

private:
  void ReadStrips(std::vector<std::uint8_t>& buffer) {
    TIFF* tif = FFile.Handle();
    for (std::uint32_t row = 0; row < FLayout.Height;) {
      const std::uint32_t rows = std::min(FRowsPerStrip, FLayout.Height - row);
      const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), buffer.data(),
                                                static_cast<tmsize_t>(rows * FScanline));
      FFile.RaiseIfFailed();
      if (got < 0) FFile.Raise();
      const std::uint64_t decodedRows = std::min<std::uint64_t>(rows, static_cast<std::uint64_t>(got) / FRowSize);
      for (std::uint64_t r = 0; r < decodedRows; ++r)
        Translate({buffer.data() + r * FRowSize, static_cast<std::size_t>(FRowSize)}, row + r, 0, FLayout.Width);
      row += rows;
    }
  }

  void ReadTiles(std::vector<std::uint8_t>& buffer) {
    TIFF* tif = FFile.Handle();
    for (std::uint64_t top = 0; top < FLayout.Height; top += FTileHeight) {
      const std::uint64_t rows = std::min<std::uint64_t>(FTileHeight, FLayout.Height - top);
      for (std::uint64_t left = 0; left < FLayout.Width; left += FTileWidth) {
        const tmsize_t got = TIFFReadTile(tif, buffer.data(), static_cast<std::uint32_t>(left),
                                          static_cast<std::uint32_t>(top), 0, 0);
        FFile.RaiseIfFailed();
        if (got < 0) FFile.Raise();
        // The last tile of a row is cut at the image's edge; its rows keep their length.
        const std::uint64_t columns = std::min<std::uint64_t>(FTileWidth, FLayout.Width - left);
        for (std::uint64_t r = 0; r < rows; ++r)
          Translate({buffer.data() + r * FRowSize, static_cast<std::size_t>(FRowSize)}, top + r, left, columns);
      }
    }
  }

  // File row fileRow, columns from left on, into its bitmap row.
  void Translate(std::span<const std::uint8_t> source, std::uint64_t fileRow, std::uint64_t left,
                 std::uint64_t columns) {
    const int y = static_cast<int>(FFlip ? FLayout.Height - 1 - fileRow : fileRow);
    const std::span<std::uint8_t> target(FBitmap->ScanLine(y), static_cast<std::size_t>(FBitmap->RowPitch()));
    const std::uint64_t firstBit = left * FOutputBits;
    if (firstBit % 8 == 0) {
      FColorManager.TranslateRow(source, target.subspan(static_cast<std::size_t>(firstBit / 8)),
                                 static_cast<std::int64_t>(columns), 0xFF);
      return;
    }
    // A tile that starts inside a byte (a width TIFF does not allow, but a
    // file may give): converted aside, then set pixel by pixel.
    FScratch.assign(static_cast<std::size_t>((columns * FOutputBits + 7) / 8), 0);
    FColorManager.TranslateRow(source, FScratch, static_cast<std::int64_t>(columns), 0xFF);
    for (std::uint64_t i = 0; i < columns; ++i)
      SetPixelIndex(target.data(), static_cast<std::int64_t>(left + i), FOutputBits,
                    GetPixelIndex(FScratch.data(), static_cast<std::int64_t>(i), FOutputBits));
  }

  TTIFFFile& FFile;
  TColorManager& FColorManager;
  const TLayout& FLayout;
  bool FFlip;
  int FOutputBits;
  bool FTiled;
  std::uint64_t FBufferSize;
  std::uint64_t FRowSize = 0;  // bytes from one buffer row to the next
  std::uint64_t FScanline = 0;
  std::uint32_t FRowsPerStrip = 0;
  std::uint32_t FTileWidth = 0;
  std::uint32_t FTileHeight = 0;
  TBitmap* FBitmap = nullptr;
  std::vector<std::uint8_t> FScratch;
};

bool ReadsRowByRow(const TLayout& layout, TSampleScheme scheme) {
  const std::uint16_t bits = layout.BitsPerSample;
  return layout.SamplesPerPixel == 1 && (scheme == ssIndexed || scheme == ssGray) &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
}

}  // namespace

// --- TTIFFGraphic ---

bool TTIFFGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size <= 8) return false;
  bool bigEndian;
  if (memory[0] == 'I' && memory[1] == 'I')
    bigEndian = false;
  else if (memory[0] == 'M' && memory[1] == 'M')
    bigEndian = true;
  else
    return false;
  // Bytes 2 to 7 in the order the first two announce.
  auto value = [&](int at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t(memory[at + (bigEndian ? bytes - 1 - i : i)]) << (8 * i);
    return v;
  };
  return value(2, 2) == 42 && value(4, 4) < size;
}

bool TTIFFGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  return ReadTIFFInfo(memory, size, imageIndex);
}

void TTIFFGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  LoadTIFFImage(memory, size, imageIndex);
}

bool TTIFFGraphic::ReadTIFFInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size == 0) return false;
  TTIFFFile file(memory, size);
  if (file.Handle() == nullptr) return false;
  file.RaiseIfFailed();
  const tdir_t pages = TIFFNumberOfDirectories(file.Handle());
  FImageProperties.PageCount = pages == 0 || file.Failed() ? 1 : pages;
  file.ClearError();
  if (!SelectImage(file, imageIndex)) return false;
  ReadProperties(file.Handle(), FImageProperties);
  file.RaiseIfFailed();
  return true;
}

void TTIFFGraphic::LoadTIFFImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadTIFFInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, STIFFFormatName);

  TTIFFFile file(memory, size);
  if (file.Handle() == nullptr || !SelectImage(file, imageIndex)) file.Raise();
  TIFF* tif = file.Handle();
  const TLayout layout = ReadLayout(tif);
  file.RaiseIfFailed();
  if (layout.Width == 0 || layout.Height == 0 || !PictureSizeAllowed(layout.Width, layout.Height))
    GraphicExError(SInvalidImage, STIFFFormatName);
  const TSampleScheme scheme = FImageProperties.Scheme;
  FColorManager->SetInputScheme(scheme);
  const int width = static_cast<int>(layout.Width), height = static_cast<int>(layout.Height);

  if (ReadsRowByRow(layout, scheme)) {
    TColorManager& cm = *FColorManager;
    const int bits = layout.BitsPerSample;
    cm.SetInputBits(bits);
    cm.SetInputSamples(1);
    // No bitmap holds 2 bits per pixel: such rows are widened to 4 bits.
    cm.SetOutputBits(bits >= 8 ? 8 : bits == 2 ? 4 : bits);
    cm.SetOutputSamples(1);
    cm.SetOutputScheme(ssIndexed);
    // 3 and 4 start at the bottom (3 also from the right, as libtiff's RGBA
    // reading shows it); 7 and 8 are only turned upside down; everything
    // else is shown as stored, as 1.
    const std::uint16_t orientation = FImageProperties.Orientation;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    TRowReader reader(file, cm, layout, flip);
    SetPixelFormat(cm.PixelFormatFor(TColorSide::Output));
    SetSize(width, height);

    std::vector<TRGBQuad> palette;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (scheme == ssIndexed && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
      // libtiff keeps 2^bits entries per plane; the colour manager reads them as little-endian words.
      const std::size_t count = std::size_t(1) << bits;
      std::vector<std::uint8_t> planes[3];
      const std::uint16_t* maps[3] = {red, green, blue};
      for (int c = 0; c < 3; ++c) {
        planes[c].reserve(count * 2);
        for (std::size_t i = 0; i < count; ++i) AppendLE<std::uint16_t>(planes[c], maps[c][i]);
      }
      const TSampleRow rows[3] = {planes[0], planes[1], planes[2]};
      palette = cm.MakeColorPalette(rows, 6, static_cast<int>(count), false);
    } else {
      // Grey, or palette indexes without a colour map: grey levels.
      palette = cm.MakeGrayPalette((FImageProperties.Flags & ifMinIsWhite) != 0);
    }
    SetPalette(palette);

    if (!flip) FImageProperties.Orientation = ORIENTATION_TOPLEFT;
    reader.Read(*this);
    if (orientation == ORIENTATION_BOTRIGHT) MirrorRows(*this);
    return;
  }

  // Everything else through libtiff's RGBA reading, top row first, straight into the bitmap.
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) file.Raise(message);
  DecodeUnitSize(file);
  SetPixelFormat(pf32bit);
  SetSize(width, height);
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif, 1, message)) file.Raise(message);
  image.req_orientation = ORIENTATION_TOPLEFT;
  auto* pixels = reinterpret_cast<std::uint32_t*>(ScanLine(0));
  const int read = TIFFRGBAImageGet(&image, pixels, layout.Width, layout.Height);
  const std::uint16_t alpha = image.alpha, photometric = image.photometric;
  TIFFRGBAImageEnd(&image);
  std::uint16_t planarConfig = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planarConfig);
  // Whatever was read is in the bitmap's order, also when reading stopped early.
  const std::uint64_t count = std::uint64_t(layout.Width) * layout.Height;
  if (RGBAIsPremultiplied(alpha, photometric, planarConfig))
    ExchangeRedAndBlueUnpremultiplied(pixels, count);
  else
    ExchangeRedAndBlue(pixels, count);
  file.RaiseIfFailed();
  if (!read) file.Raise();
}

// --- TEPSGraphic ---

namespace {

constexpr std::uint8_t kEPSMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr std::uint64_t kEPSHeaderSize = 30;

bool HasEPSMagic(const std::uint8_t* memory, std::uint64_t size) {
  return memory != nullptr && size >= 4 && std::memcmp(memory, kEPSMagic, 4) == 0;
}

}  // namespace

bool TEPSGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (size <= kEPSHeaderSize || !HasEPSMagic(memory, size)) return false;
  return ReadLE<std::uint32_t>(memory + 20) >= kEPSHeaderSize && ReadLE<std::uint32_t>(memory + 24) > 0;
}

bool TEPSGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t /*imageIndex*/) {
  TGraphicExGraphic::ReadInfo(memory, size, 0);
  if (!IsOwnFormat(memory, size)) return false;
  const std::uint64_t offset = ReadLE<std::uint32_t>(memory + 20), length = ReadLE<std::uint32_t>(memory + 24);
  if (offset + length > size) return false;
  return ReadTIFFInfo(memory + offset, length, 0);
}

void TEPSGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t /*imageIndex*/) {
  TGraphicExGraphic::LoadImage(memory, size, 0);
  if (!HasEPSMagic(memory, size)) GraphicExError(SInvalidImage, SEPSFormatName);
  TByteCursor header(memory, size, SEPSFormatName);
  header.Seek(20);
  const std::uint64_t offset = header.ReadLE<std::uint32_t>();
  const std::uint64_t length = header.ReadLE<std::uint32_t>();
  // A file with a metafile preview only, or none, has nothing to show.
  if (offset < kEPSHeaderSize || length == 0) GraphicExError(SInvalidImage, SEPSFormatName);
  if (offset + length > size) RaiseStreamReadError(SEPSFormatName);
  LoadTIFFImage(memory + offset, length, 0);
}
