#pragma once
// Row conversion for the picture readers. A reader decodes its file into rows
// of samples in the file's own colour scheme and depth; the colour manager
// writes each row into a scan line of the reader's bitmap (blue, green, red
// order), builds the bitmap's palette and picks its pixel format.
//
// Every reader's pixels rest on this arithmetic, so it is exact: integer
// divisions truncate, floating-point results are rounded to nearest with
// halves to even. 16-bit samples are little-endian unless the input flags
// hold sfSwapBytes (most significant byte first).
//
// Rows are bounded: the caller hands over each source row or plane and the
// target row with their sizes, and a pixel is converted only when every
// sample it reads lies inside its source and every byte it writes inside the
// target. Conversion stops at the first pixel that does not fit.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/PixelRows.h"
#include "platform/Exception.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr const char* SColorDepthInvalid =
    "Farbtiefe ist nicht gültig. Bits pro Sample muss 1, 2, 4, 8 oder 16 sein.";
inline constexpr const char* SSampleCountInvalid =
    "Sampleanzahl pro Pixel korrespondiert nicht zum angegebenen Farbschema.";
inline constexpr const char* SNoConversionFound =
    "Farbkonvertierung schlug fehl. Es konnte keine passende Konvertierungsmethode gefunden werden.";
inline constexpr const char* SIndexedConversionUnsupported =
    "Konvertierung zwischen indizierten und nicht-indizierten Formaten wird nicht unterstützt.";
inline constexpr const char* SSubsamplingInvalid = "Subsampling Wert ist ungültig. Erlaubt sind 1, 2 und 4.";
inline constexpr const char* SVerticalSubsamplingTooLarge =
    "Der vertikale Subsampling Wert muss kleiner oder gleich dem horizontalen Wert sein.";

// Every failure of the colour manager.
class EColorConversionError : public Exception {
public:
  using Exception::Exception;
};

enum TSampleScheme {
  ssUnknown,
  ssIndexed,  // palette indexes
  ssIndexedAlpha,
  ssGray,
  ssGrayAlpha,
  ssRGB,
  ssRGBA,
  ssBGR,
  ssBGRA,
  ssCMYK,
  ssLab,  // CIE L*a*b*
  ssITULab,
  ssLogL,  // ssITULab, ssLogL and ssLogLuv are reported by readers but never converted
  ssLogLuv,
  ssYCbCr,
  ssPhotoYCC
};

using TSampleFlags = std::uint8_t;
// The scheme carries an alpha sample; kept by the manager itself from the schemes.
inline constexpr TSampleFlags sfAlpha = 1;
// Output: colour samples go through the gamma table.
inline constexpr TSampleFlags sfGamma = 2;
// Input: 16-bit samples are stored most significant byte first.
inline constexpr TSampleFlags sfSwapBytes = 4;
// Input: L* is stored as 0 to 255 and divided by 2.55.
inline constexpr TSampleFlags sfLabBytes = 8;
// Input: a* and b* are stored unsigned with an offset of 128 (else signed bytes).
inline constexpr TSampleFlags sfLabOffset = 16;

// One row of samples handed to the manager: an interleaved row, or one plane.
using TSampleRow = std::span<const std::uint8_t>;

enum class TColorSide { Input, Output };

class TColorManager : public TObject {
  BV_CLASS(TColorManager, TObject)
public:
  TColorManager();

  // Any setter that changes a value makes the next row choose its converter
  // again. A rejected value raises and changes nothing.
  TSampleScheme GetInputScheme() const { return FInputScheme; }
  void SetInputScheme(TSampleScheme scheme);
  TSampleScheme GetOutputScheme() const { return FOutputScheme; }
  void SetOutputScheme(TSampleScheme scheme);
  // Bits per sample, 1 to 16.
  int GetInputBits() const { return FInputBits; }
  void SetInputBits(int bits);
  int GetOutputBits() const { return FOutputBits; }
  void SetOutputBits(int bits);
  // Samples per pixel, 1 to 4.
  int GetInputSamples() const { return FInputSamples; }
  void SetInputSamples(int samples);
  int GetOutputSamples() const { return FOutputSamples; }
  void SetOutputSamples(int samples);
  TSampleFlags GetInputFlags() const { return FInputFlags; }
  void SetInputFlags(TSampleFlags flags);
  TSampleFlags GetOutputFlags() const { return FOutputFlags; }
  void SetOutputFlags(TSampleFlags flags);

  float GetSourceGamma() const { return FSourceGamma; }
  float GetScreenGamma() const { return FScreenGamma; }
  // Indexed by an 8-bit level, giving the corrected 8-bit level.
  const std::array<std::uint8_t, 256>& GetGammaTable() const { return FGammaTable; }
  // A file gamma that is not positive is taken as 1, a display gamma that is
  // not positive as 2.2; the table becomes round((i / 255)^(1 / (file ×
  // display)) × 255).
  void ChangeGamma(float displayGamma, float fileGamma);

  // Luminance weights of red, green and blue (initially 0.299, 0.587, 0.114).
  const std::array<float, 3>& GetYCbCrWeights() const { return FYCbCrWeights; }
  // Chroma subsampling: stored and checked for the readers; the rows are
  // always full-size (readers upsample the chroma planes themselves).
  int GetHorizontalSubsampling() const { return FHorizontalSubsampling; }
  int GetVerticalSubsampling() const { return FVerticalSubsampling; }
  // Stores the weights given (one to three; further ones are ignored) and the
  // factors: each 1, 2 or 4, the vertical one not above the horizontal one.
  void SetChromaParameters(std::span<const float> weights, int horizontal, int vertical);

  // Converts one row of count pixels. One source row is interleaved; several
  // are planes, one sample per pixel each (red, green, blue, alpha; C, M, Y,
  // K; ...). Bit 7 - (i mod 8) of the mask selects pixel i: only selected
  // pixels are read and written, the sources advance only for them, the
  // target advances for every pixel (so an interlace pass lands in its
  // columns and leaves the others as they were). 255 converts every pixel.
  void TranslateRow(std::span<const TSampleRow> source, std::span<std::uint8_t> target, std::int64_t count,
                    std::uint8_t mask);
  void TranslateRow(TSampleRow source, std::span<std::uint8_t> target, std::int64_t count, std::uint8_t mask) {
    TranslateRow(std::span<const TSampleRow>(&source, 1), target, count, mask);
  }

  // A palette from colour-map data of count entries (at most 256 are kept).
  // Layouts: 0 three bytes per entry, 1 four bytes per entry (fourth
  // ignored), 2 and 3 three planes of bytes; 4 to 7 the same with 16-bit
  // values. reversed: interleaved entries are blue, green, red (planes are
  // always red, green, blue). When the output depth is 8 or less and differs
  // from the input depth, the palette has 2^OutputBits entries, entry i taken
  // from entry i × (2^in − 1) ÷ (2^out − 1) of the data, as the index rows are
  // rescaled. Entries the data does not hold are black.
  std::vector<TRGBQuad> MakeColorPalette(std::span<const TSampleRow> data, int layout, int count,
                                         bool reversed) const;
  std::vector<TRGBQuad> MakeColorPalette(TSampleRow data, int layout, int count, bool reversed) const {
    return MakeColorPalette(std::span<const TSampleRow>(&data, 1), layout, count, reversed);
  }
  // 2^min(OutputBits × OutputSamples, 8) grey levels from black to white (or
  // from white when the minimum is white), through the gamma table when the
  // output flags hold sfGamma.
  std::vector<TRGBQuad> MakeGrayPalette(bool minimumIsWhite) const;

  // The bitmap format for one side's bits and samples: one sample of 1 bit
  // pf1bit, 2 to 4 bits pf4bit, 8 to 16 bits pf8bit; three samples of 1 to 5
  // bits pf15bit, more pf24bit; four samples of 8 bits or more pf32bit;
  // anything else pfCustom.
  TPixelFormat PixelFormatFor(TColorSide side) const;

private:
  enum class TConverter : std::uint8_t { None, Indexed, GrayCopy, SameOrder, SwappedOrder, CMYK, Lab, YCbCr };

  void SelectConverter();
  void BuildYCbCrTables();

  TSampleScheme FInputScheme = ssUnknown;
  TSampleScheme FOutputScheme = ssUnknown;
  int FInputBits = 8;
  int FOutputBits = 8;
  int FInputSamples = 3;
  int FOutputSamples = 3;
  TSampleFlags FInputFlags = 0;
  TSampleFlags FOutputFlags = 0;
  float FSourceGamma = 1.0f;
  float FScreenGamma = 2.2f;
  std::array<std::uint8_t, 256> FGammaTable{};
  std::array<float, 3> FYCbCrWeights{0.299f, 0.587f, 0.114f};
  std::uint8_t FHorizontalSubsampling = 1;
  std::uint8_t FVerticalSubsampling = 1;
  // Red from Cr, blue from Cb, green from Cr, green from Cb.
  std::array<std::int32_t, 256> FCrToRed{};
  std::array<std::int32_t, 256> FCbToBlue{};
  std::array<std::int32_t, 256> FCrToGreen{};
  std::array<std::int32_t, 256> FCbToGreen{};
  TConverter FConverter = TConverter::None;
  bool FChanged = true;
};
