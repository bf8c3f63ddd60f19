/*
 * Converts rows of picture samples between colour schemes and sample depths, and builds the
 * palettes and pixel formats that go with them. Setters record the two sides and mark the choice
 * of converter as out of date; the next TranslateRow then picks one converter for the pair, fills
 * the chroma tables if that converter needs them, and keeps both until a setting changes. Row
 * converters share the same bounds and mask handling, so short rows end the conversion early
 * instead of being overrun. Gamma is a separate 256-entry table, looked up by the RGB converter
 * and by the palette builders.
 */
#include "pictures/ColorManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Input and output must both be index-like or both be colour; SelectConverter compares the two
// answers. Grey with alpha counts as index-like on the input side only, because its alpha is
// dropped on the way out.
bool IsIndexedInput(TSampleScheme scheme) {
  return scheme == ssIndexed || scheme == ssGray || scheme == ssGrayAlpha;
}
bool IsIndexedOutput(TSampleScheme scheme) { return scheme == ssIndexed || scheme == ssGray; }
bool CarriesAlpha(TSampleScheme scheme) { return scheme == ssGrayAlpha || scheme == ssRGBA || scheme == ssBGRA; }
bool IsRGBOrder(TSampleScheme scheme) { return scheme == ssRGB || scheme == ssRGBA; }
bool IsBGROrder(TSampleScheme scheme) { return scheme == ssBGR || scheme == ssBGRA; }
bool IsByteOrWord(int bits) { return bits == 8 || bits == 16; }

// Round to nearest, halves to even (the default floating-point rounding mode).
std::int64_t RoundHalfEven(long double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

std::uint8_t Clamp8(std::int64_t value) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)); }

// Little-endian unless swap is set. Bytes 0x12 0x34 read as 0x3412, or as 0x1234 with swap.
std::uint32_t Read16(const std::uint8_t* p, bool swap) {
  return swap ? std::uint32_t(p[0]) << 8 | p[1] : std::uint32_t(p[1]) << 8 | p[0];
}
// Output words are always written little-endian; the swap flag of the input has no counterpart
// here.
void Write16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
// Truncates, so only 65535 gives 255; 65534 gives 254. The product stays below 2^24 and fits 32
// bits.
std::uint32_t Scale16To8(std::uint32_t value) { return value * 255 / 65535; }
// 65535 / 255 is exactly 257, so nothing is lost: 128 becomes 32896, and Scale16To8 turns that
// back into 128.
std::uint32_t Scale8To16(std::uint32_t value) { return value * 65535 / 255; }

// Bit fields of 1 to 16 bits, the first in the most significant bits of a byte.
std::uint32_t GetBits(const std::uint8_t* row, std::uint64_t bitPos, int bits) {
  std::uint32_t value = 0;
  while (bits > 0) {
    // Each turn takes what is left of the current byte, high bits first. A 12-bit field at bit
    // position 12 takes the low 4 bits of byte 1, then all 8 bits of byte 2. The caller must make
    // sure the field lies inside the row.
    const int free = 8 - static_cast<int>(bitPos & 7);
    const int take = std::min(bits, free);
    value = value << take | (row[bitPos >> 3] >> (free - take) & ((1u << take) - 1));
    bitPos += take;
    bits -= take;
  }
  return value;
}

// Writes only the field's own bits; its neighbours in the byte keep theirs.
void PutBits(std::uint8_t* row, std::uint64_t bitPos, int bits, std::uint32_t value) {
  while (bits > 0) {
    const int free = 8 - static_cast<int>(bitPos & 7);
    const int put = std::min(bits, free);
    const int shift = free - put;
    const std::uint32_t field = ((1u << put) - 1) << shift;
    // The highest bits not yet written go out first, matching the order in which GetBits collects
    // them.
    const std::uint32_t part = (value >> (bits - put)) & ((1u << put) - 1);
    std::uint8_t& byte = row[bitPos >> 3];
    byte = static_cast<std::uint8_t>((byte & ~field) | part << shift);
    bitPos += put;
    bits -= put;
  }
}

// Where the samples of a byte-aligned row lie: sample k of source pixel i
// starts at Base[k] + i × Stride, for i below Pixels.
struct TSampleAccess {
  std::array<const std::uint8_t*, 4> Base{};
  std::int64_t Stride = 0;
  std::int64_t Pixels = 0;

  const std::uint8_t* At(int sample, std::int64_t pixel) const { return Base[sample] + pixel * Stride; }
};

// samplesRead: the leading samples of a pixel the converter reads;
// interleavedSamples: the samples one interleaved pixel takes.
TSampleAccess AccessOf(std::span<const TSampleRow> source, int samplesRead, int interleavedSamples,
                       int bytesPerSample) {
  TSampleAccess access;
  // A single row means interleaved samples; several rows mean one plane per sample. Fewer planes
  // than the converter reads leave Pixels at 0, so nothing is converted and the empty Base
  // pointers are never used.
  if (source.size() == 1) {
    const TSampleRow row = source[0];
    const auto needed = static_cast<std::size_t>(samplesRead * bytesPerSample);
    access.Stride = interleavedSamples * bytesPerSample;
    if (row.size() < needed) return access;
    // The last pixel counts as soon as the samples that are read are there, even if its trailing
    // ones are missing. Reading 3 of 4 one-byte samples from 7 bytes gives (7 − 3) / 4 + 1 = 2
    // pixels.
    access.Pixels = static_cast<std::int64_t>(row.size() - needed) / access.Stride + 1;
    for (int k = 0; k < samplesRead; ++k) access.Base[k] = row.data() + k * bytesPerSample;
  } else if (source.size() >= static_cast<std::size_t>(samplesRead)) {
    access.Stride = bytesPerSample;
    access.Pixels = std::numeric_limits<std::int64_t>::max();
    for (int k = 0; k < samplesRead; ++k) {
      access.Base[k] = source[k].data();
      // The shortest plane limits the row, whichever sample it holds.
      access.Pixels = std::min(access.Pixels, static_cast<std::int64_t>(source[k].size()) / bytesPerSample);
    }
  }
  return access;
}

// How many target pixels of stride bytes fit when each writes its first written bytes.
std::int64_t TargetPixels(std::span<std::uint8_t> target, std::int64_t stride, std::int64_t written) {
  const auto size = static_cast<std::int64_t>(target.size());
  // Counts like AccessOf: a final pixel whose unwritten alpha lies past the end of the target
  // still fits.
  return size < written ? 0 : (size - written) / stride + 1;
}

// Calls convert(target pixel, source pixel) for every pixel the mask selects,
// while the target holds the pixel and the source has one left.
template <class Convert>
void ForSelected(std::int64_t count, std::uint8_t mask, std::int64_t sourcePixels, std::int64_t targetPixels,
                 Convert&& convert) {
  // Bounding count here keeps every convert call inside the target, so the converters need no
  // checks of their own.
  count = std::min(count, targetPixels);
  if (mask == 0xFF) {
    const std::int64_t n = std::min(count, sourcePixels);
    for (std::int64_t i = 0; i < n; ++i) convert(i, i);
    return;
  }
  std::int64_t next = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    // The mask repeats every 8 target pixels, its top bit standing for the leftmost. Source pixels
    // are packed: only a selected target pixel uses one up. With mask 0x88, target pixels 0, 4 and
    // 8 take source pixels 0, 1 and 2.
    if ((mask & (0x80 >> (i & 7))) == 0) continue;
    if (next >= sourcePixels) break;
    convert(i, next++);
  }
}

// What the RGB converter needs besides the row layout. Gamma is borrowed from the manager's table
// and is only held for the length of one TranslateRow call.
struct TRowSettings {
  bool Swap = false;                    // 16-bit input most significant byte first
  const std::uint8_t* Gamma = nullptr;  // colour samples through this table when set
  bool TargetBGR = false;               // computed colours go out blue, green, red
};

// A sample of an 8- or 16-bit input reduced to 8 bits.
template <int InBytes>
std::uint32_t Sample8(const std::uint8_t* p, bool swap) {
  if constexpr (InBytes == 1)
    return *p;
  else
    return Scale16To8(Read16(p, swap));
}

// Three computed 8-bit colours into a target pixel of 8- or 16-bit samples.
template <int OutBytes>
void PutColor(std::uint8_t* pixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool bgr) {
  // Only the outer two colours trade places; green is in the middle in both orders.
  const std::uint8_t first = bgr ? blue : red, last = bgr ? red : blue;
  if constexpr (OutBytes == 1) {
    pixel[0] = first;
    pixel[1] = green;
    pixel[2] = last;
  } else {
    Write16(pixel, Scale8To16(first));
    Write16(pixel + 2, Scale8To16(green));
    Write16(pixel + 4, Scale8To16(last));
  }
}

// Palette indexes and low-depth grey: every sample rescaled from the input
// depth to the output depth as v × (2^out − 1) ÷ (2^in − 1). 16-bit samples
// are whole little-endian (or swapped) words, the others bit fields.
void ConvertIndexed(std::span<const TSampleRow> source, std::span<std::uint8_t> target, std::int64_t count,
                    std::uint8_t mask, int inBits, int outBits, bool swap) {
  if (source.empty() || count <= 0) return;
  const TSampleRow row = source[0];
  // Equal depths with no pixel left out and no byte swap need no unpacking, so whole bytes are
  // copied. Unused bits at the end of the last byte are copied along with it.
  if (inBits == outBits && mask == 0xFF && !(inBits == 16 && swap)) {
    // The cap keeps pixels × inBits within 64 bits even at 16 bits per pixel.
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::min<std::int64_t>(count, std::int64_t(1) << 56));
    const auto bytes = static_cast<std::size_t>((pixels * inBits + 7) / 8);
    const std::size_t n = std::min({bytes, row.size(), target.size()});
    if (n > 0) std::memmove(target.data(), row.data(), n);  // a row may be converted in place
    return;
  }
  const std::uint32_t inMax = (1u << inBits) - 1, outMax = (1u << outBits) - 1;
  const std::int64_t sourcePixels = static_cast<std::int64_t>(row.size()) * 8 / inBits;
  const std::int64_t targetPixels = static_cast<std::int64_t>(target.size()) * 8 / outBits;
  ForSelected(count, mask, sourcePixels, targetPixels, [&](std::int64_t to, std::int64_t from) {
    std::uint32_t value =
        inBits == 16 ? Read16(row.data() + from * 2, swap) : GetBits(row.data(), std::uint64_t(from) * inBits, inBits);
    // The division truncates. From 4 to 8 bits, 7 becomes 7 × 255 / 15 = 119; from 8 to 4 bits,
    // 200 becomes 200 × 15 / 255 = 11. MakeColorPalette spreads its entries by the same ratio, so
    // the two have to change together.
    if (inBits != outBits) value = static_cast<std::uint32_t>(std::uint64_t(value) * outMax / inMax);
    if (outBits == 16)
      Write16(target.data() + to * 2, value);
    else
      PutBits(target.data(), std::uint64_t(to) * outBits, outBits, value);
  });
}

// Grey (and grey with alpha, whose alpha is dropped) between 8 and 16 bits.
void ConvertGray(std::span<const TSampleRow> source, std::span<std::uint8_t> target, std::int64_t count,
                 std::uint8_t mask, int inBits, int outBits, bool withAlpha, bool swap) {
  const int inBytes = inBits / 8, outBytes = outBits / 8;
  // With alpha, an interleaved pixel is two samples wide but only the first is read. No gamma is
  // applied here; for grey it enters through MakeGrayPalette.
  const TSampleAccess in = AccessOf(source, 1, withAlpha ? 2 : 1, inBytes);
  const std::int64_t targetPixels = TargetPixels(target, outBytes, outBytes);
  ForSelected(count, mask, in.Pixels, targetPixels, [&](std::int64_t to, std::int64_t from) {
    const std::uint8_t* p = in.At(0, from);
    std::uint8_t* q = target.data() + to * outBytes;
    if (inBytes == 1 && outBytes == 1)
      *q = *p;
    else if (inBytes == 1)
      Write16(q, Scale8To16(*p));
    else if (outBytes == 1)
      *q = static_cast<std::uint8_t>(Scale16To8(Read16(p, swap)));
    else
      Write16(q, Read16(p, swap));
  });
}

// RGB to RGB in the same or the exchanged order. 16-bit output keeps 16-bit
// input as it is (unless gamma applies) and widens everything else.
template <int InBytes, int OutBytes>
void ConvertRGB(std::span<const TSampleRow> source, std::span<std::uint8_t> target, std::int64_t count,
                std::uint8_t mask, bool inAlpha, bool outAlpha, bool exchange, const TRowSettings& settings) {
  // Alpha is carried over only when both sides have it. If just the output has it, the stride
  // still skips the alpha sample and the target keeps whatever value was there.
  const bool copyAlpha = inAlpha && outAlpha;
  const TSampleAccess in = AccessOf(source, copyAlpha ? 4 : 3, inAlpha ? 4 : 3, InBytes);
  const std::int64_t stride = (outAlpha ? 4 : 3) * OutBytes;
  const std::int64_t written = (copyAlpha ? 4 : 3) * OutBytes;
  const std::uint8_t* gamma = settings.Gamma;
  const bool swap = settings.Swap;
  ForSelected(count, mask, in.Pixels, TargetPixels(target, stride, written), [&](std::int64_t to, std::int64_t from) {
    std::uint8_t* q = target.data() + to * stride;
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t* p = in.At(c, from);
      // When exchanged, sample 0 lands in place 2 and the reverse; sample 1 stays.
      std::uint8_t* out = q + (exchange ? 2 - c : c) * OutBytes;
      if constexpr (OutBytes == 1) {
        const std::uint32_t v = Sample8<InBytes>(p, swap);
        *out = gamma ? gamma[v] : static_cast<std::uint8_t>(v);
      } else if (InBytes == 2 && !gamma) {
        Write16(out, Read16(p, swap));
      } else {
        // The gamma table has 8-bit levels, so 16-bit input is narrowed for the lookup and widened
        // again afterwards.
        const std::uint32_t v = Sample8<InBytes>(p, swap);
        Write16(out, Scale8To16(gamma ? gamma[v] : v));
      }
    }
    // Alpha changes depth like the colours but never passes through the gamma table.
    if (copyAlpha) {
      const std::uint8_t* p = in.At(3, from);
      std::uint8_t* out = q + 3 * OutBytes;
      if constexpr (OutBytes == 1)
        *out = static_cast<std::uint8_t>(Sample8<InBytes>(p, swap));
      else if constexpr (InBytes == 2)
        Write16(out, Read16(p, swap));
      else
        Write16(out, Scale8To16(*p));
    }
  });
}

// Runs a converter that computes three 8-bit colours from the first
// samplesRead samples of a pixel (interleavedSamples per interleaved pixel).
template <int InBytes, int OutBytes, class Compute>
void ConvertComputed(std::span<const TSampleRow> source, std::span<std::uint8_t> target, std::int64_t count,
                     std::uint8_t mask, int samples, bool outAlpha, bool bgr, Compute&& compute) {
  // Every sample of the source pixel is read, so the same number serves as count and as stride.
  // The target's alpha, if it has one, is stepped over and not written.
  const TSampleAccess in = AccessOf(source, samples, samples, InBytes);
  const std::int64_t stride = (outAlpha ? 4 : 3) * OutBytes;
  ForSelected(count, mask, in.Pixels, TargetPixels(target, stride, 3 * OutBytes),
              [&](std::int64_t to, std::int64_t from) {
                // Left unset here: compute has to assign all three.
                std::uint8_t red, green, blue;
                compute(in, from, red, green, blue);
                PutColor<OutBytes>(target.data() + to * stride, red, green, blue, bgr);
              });
}

// (255 − C)(255 − K) ÷ 255, written as the sum the formula gives.
std::uint8_t CMYK8(std::int32_t c, std::int32_t k) { return Clamp8(c * k / 255 - c - k + 255); }

// C × K reaches 2^32 − 2^17 + 1: computed in 64 bits.
std::uint8_t CMYK16(std::int64_t c, std::int64_t k) {
  // Combines the two inks at 16 bits and reduces to 8 bits only at the end. C = 32768 without
  // black gives 255 − 127 = 128.
  return Clamp8(255 - (c + k - c * k / 65535) * 255 / 65535);
}

}  // namespace

// Fills the gamma table up front, so a gamma flag set later works without a call to ChangeGamma.
TColorManager::TColorManager() { ChangeGamma(2.2f, 1.0f); }

void TColorManager::SetInputScheme(TSampleScheme scheme) {
  // Setting the value already in force keeps the chosen converter and its tables, so repeating a
  // setter for each row costs nothing. Whether the two schemes fit together is not checked until
  // SelectConverter runs.
  if (scheme == FInputScheme) return;
  FInputScheme = scheme;
  FChanged = true;
}

void TColorManager::SetOutputScheme(TSampleScheme scheme) {
  if (scheme == FOutputScheme) return;
  FOutputScheme = scheme;
  FChanged = true;
}

void TColorManager::SetInputBits(int bits) {
  // The range is checked before anything is stored, so a refused value leaves the manager as it
  // was.
  if (bits < 1 || bits > 16) throw EColorConversionError(SColorDepthInvalid);
  if (bits == FInputBits) return;
  FInputBits = bits;
  FChanged = true;
}

void TColorManager::SetOutputBits(int bits) {
  if (bits < 1 || bits > 16) throw EColorConversionError(SColorDepthInvalid);
  if (bits == FOutputBits) return;
  FOutputBits = bits;
  FChanged = true;
}

void TColorManager::SetInputSamples(int samples) {
  // The row converters take their pixel width from the scheme and the alpha flag, not from this
  // count; PixelFormatFor is what reads it.
  if (samples < 1 || samples > 4) throw EColorConversionError(SSampleCountInvalid);
  if (samples == FInputSamples) return;
  FInputSamples = samples;
  FChanged = true;
}

void TColorManager::SetOutputSamples(int samples) {
  if (samples < 1 || samples > 4) throw EColorConversionError(SSampleCountInvalid);
  if (samples == FOutputSamples) return;
  FOutputSamples = samples;
  FChanged = true;
}

void TColorManager::SetInputFlags(TSampleFlags flags) {
  if (flags == FInputFlags) return;
  // The alpha bit does not last: SelectConverter sets or clears it according to the scheme.
  FInputFlags = flags;
  FChanged = true;
}

void TColorManager::SetOutputFlags(TSampleFlags flags) {
  if (flags == FOutputFlags) return;
  FOutputFlags = flags;
  FChanged = true;
}

// The table is looked up by 8-bit levels only (colour samples, palette
// components, grey-palette levels) and gives 8-bit levels, so it always spans
// 0 to 255 on both sides whatever the depths of the picture.
void TColorManager::ChangeGamma(float displayGamma, float fileGamma) {
  // Zero or negative values fall back to the defaults, which also keeps the exponent's divisor
  // above 0.
  if (fileGamma <= 0) fileGamma = 1.0f;
  if (displayGamma <= 0) displayGamma = 2.2f;
  FSourceGamma = fileGamma;
  FScreenGamma = displayGamma;
  // With display gamma 2.2 and file gamma 1, level 128 becomes 186, while 0 and 255 stay put.
  // FChanged is not touched, because TranslateRow takes the table afresh on every call.
  const long double exponent = 1.0L / (static_cast<long double>(fileGamma) * displayGamma);
  for (int i = 0; i < 256; ++i)
    FGammaTable[i] = Clamp8(RoundHalfEven(std::pow(i / 255.0L, exponent) * 255));
}

void TColorManager::SetChromaParameters(std::span<const float> weights, int horizontal, int vertical) {
  auto valid = [](int factor) { return factor == 1 || factor == 2 || factor == 4; };
  // Both factors are checked before the first weight is stored, so a refused call changes nothing.
  if (!valid(horizontal) || !valid(vertical)) throw EColorConversionError(SSubsamplingInvalid);
  if (vertical > horizontal) throw EColorConversionError(SVerticalSubsamplingTooLarge);
  // Fewer than three weights replace only the leading ones; an empty span keeps all three.
  for (std::size_t i = 0; i < std::min<std::size_t>(weights.size(), 3); ++i) FYCbCrWeights[i] = weights[i];
  FHorizontalSubsampling = static_cast<std::uint8_t>(horizontal);
  FVerticalSubsampling = static_cast<std::uint8_t>(vertical);
  // The chroma tables depend on the weights, and only a new run of SelectConverter rebuilds them.
  FChanged = true;
}

// Works out the chroma part of each colour once per level, so a pixel costs only lookups and
// additions. The weights are the shares of red, green and blue in the luminance.
void TColorManager::BuildYCbCrTables() {
  const long double kr = FYCbCrWeights[0], kg = FYCbCrWeights[1], kb = FYCbCrWeights[2];
  const bool photoYCC = FInputScheme == ssPhotoYCC;
  // The levels at which chroma is neutral and adds nothing. They differ between the two schemes
  // that share these tables, so a change of scheme has to rebuild them.
  const int crZero = photoYCC ? 137 : 128, cbZero = photoYCC ? 156 : 128;
  for (int i = 0; i < 256; ++i) {
    const long double dr = i - crZero, db = i - cbZero;
    // With a red weight of 0.299 the factor is 1.402, so Cr = 228 adds 140 when neutral is 128.
    FCrToRed[i] = static_cast<std::int32_t>(RoundHalfEven((2 - 2 * kr) * dr));
    FCbToBlue[i] = static_cast<std::int32_t>(RoundHalfEven((2 - 2 * kb) * db));
    // Both green tables hold negated values, so the converter can add them like the others.
    FCrToGreen[i] = -static_cast<std::int32_t>(RoundHalfEven(kr * (2 - 2 * kr) / kg * dr));
    FCbToGreen[i] = -static_cast<std::int32_t>(RoundHalfEven(kb * (2 - 2 * kb) / kg * db));
  }
}

// Picks the converter for the current pair of schemes. FChanged is cleared only at the very end,
// so after an exception the next TranslateRow tries again instead of running with an older choice.
void TColorManager::SelectConverter() {
  if (IsIndexedInput(FInputScheme) != IsIndexedOutput(FOutputScheme))
    throw EColorConversionError(SIndexedConversionUnsupported);
  auto withAlpha = [](TSampleFlags flags, TSampleScheme scheme) {
    return static_cast<TSampleFlags>(CarriesAlpha(scheme) ? flags | sfAlpha : flags & ~sfAlpha);
  };
  // The converters rely on the alpha flag for the pixel stride, so it is brought into line with
  // the scheme, whatever the caller set.
  FInputFlags = withAlpha(FInputFlags, FInputScheme);
  FOutputFlags = withAlpha(FOutputFlags, FOutputScheme);

  const bool toRGB = IsRGBOrder(FOutputScheme), toBGR = IsBGROrder(FOutputScheme);
  TConverter converter = TConverter::None;
  switch (FInputScheme) {
    case ssIndexed:
      converter = TConverter::Indexed;
      break;
    case ssGray:
      // Below 16 bits on both sides the bit-field converter handles any depth. Once 16 bits are
      // involved the other side must be 8 or 16, so grey from 4 to 16 bits finds no converter and
      // raises.
      if (FInputBits != 16 && FOutputBits != 16)
        converter = TConverter::Indexed;
      else if (IsByteOrWord(FInputBits) && IsByteOrWord(FOutputBits))
        converter = TConverter::GrayCopy;
      break;
    case ssGrayAlpha:
      if (IsByteOrWord(FInputBits) && IsByteOrWord(FOutputBits)) converter = TConverter::GrayCopy;
      break;
    case ssRGB:
    case ssRGBA:
      // Only the relative order matters: RGB to RGB and BGR to BGR share one converter, the two
      // mixed pairs the other. An output scheme that is neither leaves None and raises below.
      if (toRGB) converter = TConverter::SameOrder;
      if (toBGR) converter = TConverter::SwappedOrder;
      break;
    case ssBGR:
    case ssBGRA:
      if (toRGB) converter = TConverter::SwappedOrder;
      if (toBGR) converter = TConverter::SameOrder;
      break;
    case ssCMYK:
      if (toRGB || toBGR) converter = TConverter::CMYK;
      break;
    case ssLab:
      if (toRGB || toBGR) converter = TConverter::Lab;
      break;
    case ssYCbCr:
    case ssPhotoYCC:
      if (toRGB || toBGR) converter = TConverter::YCbCr;
      break;
    default:
      break;
  }
  if (converter == TConverter::None) throw EColorConversionError(SNoConversionFound);
  // Done after the choice, since the tables depend on the input scheme as well as on the weights.
  if (converter == TConverter::YCbCr) BuildYCbCrTables();
  FConverter = converter;
  FChanged = false;
}

void TColorManager::TranslateRow(std::span<const TSampleRow> source, std::span<std::uint8_t> target,
                                 std::int64_t count, std::uint8_t mask) {
  // Comes before the test for an empty row, so an impossible combination raises even when there is
  // nothing to convert.
  if (FChanged) SelectConverter();
  if (count <= 0 || mask == 0) return;

  const bool swap = (FInputFlags & sfSwapBytes) != 0;
  // Handled ahead of the depth test below, because this converter takes every depth from 1 to 16.
  if (FConverter == TConverter::Indexed) {
    ConvertIndexed(source, target, count, mask, FInputBits, FOutputBits, swap);
    return;
  }
  // The colour converters read and write 8- and 16-bit samples only; other
  // depths leave the target as it is.
  if (!IsByteOrWord(FInputBits) || !IsByteOrWord(FOutputBits)) return;
  const bool inAlpha = (FInputFlags & sfAlpha) != 0, outAlpha = (FOutputFlags & sfAlpha) != 0;
  // The computed conversions (CMYK, Lab, YCbCr) use only TargetBGR from these settings; Gamma is
  // read by ConvertRGB alone.
  const TRowSettings settings{swap, (FOutputFlags & sfGamma) ? FGammaTable.data() : nullptr,
                              IsBGROrder(FOutputScheme)};

  // Instantiates a converter for the four combinations of 8- and 16-bit samples.
  auto byDepth = [&](auto convert) {
    // The depths are passed as types, so each converter gets them as compile-time constants and
    // its inner loop holds no depth tests.
    if (FInputBits == 8 && FOutputBits == 8)
      convert(std::integral_constant<int, 1>(), std::integral_constant<int, 1>());
    else if (FInputBits == 8)
      convert(std::integral_constant<int, 1>(), std::integral_constant<int, 2>());
    else if (FOutputBits == 8)
      convert(std::integral_constant<int, 2>(), std::integral_constant<int, 1>());
    else
      convert(std::integral_constant<int, 2>(), std::integral_constant<int, 2>());
  };

  switch (FConverter) {
    case TConverter::GrayCopy:
      ConvertGray(source, target, count, mask, FInputBits, FOutputBits, inAlpha, swap);
      break;
    case TConverter::SameOrder:
    case TConverter::SwappedOrder: {
      const bool exchange = FConverter == TConverter::SwappedOrder;
      byDepth([&](auto in, auto out) {
        ConvertRGB<decltype(in)::value, decltype(out)::value>(source, target, count, mask, inAlpha, outAlpha,
                                                              exchange, settings);
      });
      break;
    }
    case TConverter::CMYK:
      // Input alpha is never read: four samples per pixel, C, M, Y, K.
      byDepth([&](auto in, auto out) {
        constexpr int In = decltype(in)::value;
        ConvertComputed<In, decltype(out)::value>(
            source, target, count, mask, 4, outAlpha, settings.TargetBGR,
            [&](const TSampleAccess& a, std::int64_t i, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
              if constexpr (In == 1) {
                // Black is the fourth sample and is read once for all three colours of the pixel.
                const std::int32_t k = *a.At(3, i);
                r = CMYK8(*a.At(0, i), k);
                g = CMYK8(*a.At(1, i), k);
                b = CMYK8(*a.At(2, i), k);
              } else {
                const std::int64_t k = Read16(a.At(3, i), swap);
                r = CMYK16(Read16(a.At(0, i), swap), k);
                g = CMYK16(Read16(a.At(1, i), swap), k);
                b = CMYK16(Read16(a.At(2, i), swap), k);
              }
            });
      });
      break;
    case TConverter::Lab: {
      const bool labBytes = (FInputFlags & sfLabBytes) != 0, labOffset = (FInputFlags & sfLabOffset) != 0;
      byDepth([&](auto in, auto out) {
        constexpr int In = decltype(in)::value;
        ConvertComputed<In, decltype(out)::value>(
            source, target, count, mask, 3, outAlpha, settings.TargetBGR,
            [&](const TSampleAccess& a, std::int64_t i, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
              // 16-bit samples are reduced to 8 bits first, like YCbCr's.
              const std::uint32_t l8 = Sample8<In>(a.At(0, i), swap);
              const std::uint32_t a8 = Sample8<In>(a.At(1, i), swap);
              const std::uint32_t b8 = Sample8<In>(a.At(2, i), swap);
              // Brings L to 0..100: with the byte flag 255 / 2.55 gives 100, otherwise the sample
              // is taken as it is.
              const long double L = labBytes ? l8 / 2.55L : static_cast<long double>(l8);
              // With the offset flag 128 is neutral, so 200 means 72. Without it the byte is a
              // signed number, and 200 means −56.
              const long double A = labOffset ? a8 - 128.0L : static_cast<std::int8_t>(a8);
              const long double B = labOffset ? b8 - 128.0L : static_cast<std::int8_t>(b8);
              long double X, Y, Z;
              // Dark colours use the straight part of the Lab curve, the rest the cubic one. The
              // two meet at the limit: L = 8 gives about 0.00886 either way.
              if (L < 7.9996L) {
                Y = L / 903.3L;
                X = Y + A / 3893.5L;
                Z = Y - B / 1557.4L;
              } else {
                const long double f = (L + 16) / 116;
                const long double fx = f + A / 500, fz = f - B / 200;
                X = fx * fx * fx;
                Y = f * f * f;
                Z = fz * fz * fz;
              }
              // X, Y and Z are relative to white, where each is 1. L = 100 with neutral A and B
              // therefore gives 255 for all three colours; results outside the range are clamped.
              r = Clamp8(RoundHalfEven((2.998L * X - 1.458L * Y - 0.541L * Z) * 255));
              g = Clamp8(RoundHalfEven((-0.952L * X + 1.893L * Y + 0.059L * Z) * 255));
              b = Clamp8(RoundHalfEven((0.099L * X - 0.198L * Y + 1.099L * Z) * 255));
            });
      });
      break;
    }
    case TConverter::YCbCr:
      byDepth([&](auto in, auto out) {
        constexpr int In = decltype(in)::value;
        ConvertComputed<In, decltype(out)::value>(
            source, target, count, mask, 3, outAlpha, settings.TargetBGR,
            [&](const TSampleAccess& a, std::int64_t i, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
              // One Cb and one Cr are read for every pixel, so subsampled chroma must already be
              // expanded to full width when it gets here.
              const std::int32_t y = static_cast<std::int32_t>(Sample8<In>(a.At(0, i), swap));
              const std::uint32_t cb = Sample8<In>(a.At(1, i), swap);
              const std::uint32_t cr = Sample8<In>(a.At(2, i), swap);
              // The sums can leave 0..255 on either side: Y = 200 with a red part of 140 makes 340
              // and is clamped to 255.
              r = Clamp8(y + FCrToRed[cr]);
              g = Clamp8(y + FCbToGreen[cb] + FCrToGreen[cr]);
              b = Clamp8(y + FCbToBlue[cb]);
            });
      });
      break;
    default:
      break;
  }
}

std::vector<TRGBQuad> TColorManager::MakeColorPalette(std::span<const TSampleRow> data, int layout, int count,
                                                      bool reversed) const {
  if (layout < 0 || layout > 7) throw EColorConversionError(SNoConversionFound);
  // Layouts 4 to 7 repeat 0 to 3 with 16-bit components. The low two bits give the form: 0 for
  // three interleaved components, 1 for four of which the last is ignored, 2 and 3 for separate
  // planes.
  const int bytes = layout >= 4 ? 2 : 1;
  const int form = layout & 3;
  const bool planar = form >= 2;
  const std::size_t entryBytes = static_cast<std::size_t>((form == 1 ? 4 : 3) * bytes);
  const bool swap = (FInputFlags & sfSwapBytes) != 0;
  const std::uint8_t* gamma = (FOutputFlags & sfGamma) ? FGammaTable.data() : nullptr;
  // A negative count is treated as a palette without entries.
  const std::int64_t held = std::max(count, 0);

  auto component = [&](const std::uint8_t* p) -> std::uint8_t {
    const std::uint32_t v = bytes == 2 ? Scale16To8(Read16(p, swap)) : *p;
    return gamma ? gamma[v] : static_cast<std::uint8_t>(v);
  };
  // Entry j of the data; black when the data does not hold it.
  auto entryAt = [&](std::int64_t j) {
    TRGBQuad entry;
    if (j >= held) return entry;
    const std::uint8_t* rgb[3] = {};
    if (planar) {
      if (data.size() < 3) return entry;
      const auto end = static_cast<std::size_t>(j + 1) * bytes;
      for (int c = 0; c < 3; ++c) {
        // An entry missing from any one plane turns wholly black, rather than mixing components
        // that are there with ones that are not.
        if (data[c].size() < end) return entry;
        rgb[c] = data[c].data() + j * bytes;
      }
    } else {
      if (data.empty()) return entry;
      const auto start = static_cast<std::size_t>(j) * entryBytes;
      // Only the three colours have to be present, so a last four-component entry may lack its
      // fourth.
      if (data[0].size() < start + 3 * bytes) return entry;
      const std::uint8_t* p = data[0].data() + start;
      // The exchange of red and blue applies to interleaved entries only; planes are always taken
      // as red, green, blue.
      for (int c = 0; c < 3; ++c) rgb[reversed ? 2 - c : c] = p + c * bytes;
    }
    entry.rgbRed = component(rgb[0]);
    entry.rgbGreen = component(rgb[1]);
    entry.rgbBlue = component(rgb[2]);
    return entry;
  };

  std::vector<TRGBQuad> palette;
  if (FOutputBits <= 8 && FInputBits != FOutputBits) {
    // The index rows are rescaled to the output depth; the palette follows.
    // Entries are picked from the whole colour map, so a 16-bit map keeps
    // its colours even though at most 256 of them are kept.
    const std::int64_t inMax = (std::int64_t(1) << FInputBits) - 1, outMax = (std::int64_t(1) << FOutputBits) - 1;
    palette.resize(static_cast<std::size_t>(outMax + 1));
    // From 8 to 4 bits, entry 11 comes from 11 × 255 / 15 = 187, the lowest index that
    // ConvertIndexed maps to 11. From 4 to 8 bits, entry 119 comes from entry 7.
    for (std::int64_t i = 0; i <= outMax; ++i) palette[i] = entryAt(i * inMax / outMax);
  } else {
    // Indexes keep their values here, so the entries are taken in order. The palette is as long as
    // the colour map, up to 256, and not filled up to the depth.
    palette.resize(static_cast<std::size_t>(std::min<std::int64_t>(held, 256)));
    for (std::size_t j = 0; j < palette.size(); ++j) palette[j] = entryAt(static_cast<std::int64_t>(j));
  }
  return palette;
}

std::vector<TRGBQuad> TColorManager::MakeGrayPalette(bool minimumIsWhite) const {
  // Bits and samples are both at least 1, so count is at least 2 and the division below never
  // meets 0.
  const int count = 1 << std::min(FOutputBits * FOutputSamples, 8);
  // Two bits give 4 entries with a step of 85: 0, 85, 170, 255.
  const int step = 255 / (count - 1);
  const bool useGamma = (FOutputFlags & sfGamma) != 0;
  std::vector<TRGBQuad> palette(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The order is reversed before the gamma lookup, so gamma acts on the brightness shown and not
    // on the index.
    const int level = (minimumIsWhite ? count - 1 - i : i) * step;
    const std::uint8_t grey = useGamma ? FGammaTable[level] : static_cast<std::uint8_t>(level);
    palette[i] = TRGBQuad{grey, grey, grey, 0};
  }
  return palette;
}

TPixelFormat TColorManager::PixelFormatFor(TColorSide side) const {
  const bool input = side == TColorSide::Input;
  const int bits = input ? FInputBits : FOutputBits;
  const int samples = input ? FInputSamples : FOutputSamples;
  // A single sample of 2 to 4 bits shares the 4-bit format, and 16 bits are shown as 8. Depths 5
  // to 7 match no case and fall through to pfCustom.
  if (samples == 1) {
    if (bits == 1) return pf1bit;
    if (bits >= 2 && bits <= 4) return pf4bit;
    if (bits >= 8) return pf8bit;
  } else if (samples == 3) {
    // Up to 5 bits per colour fit the 15-bit format; anything deeper, 16 bits included, is given
    // as 24-bit.
    return bits <= 5 ? pf15bit : pf24bit;
  } else if (samples == 4 && bits >= 8) {
    return pf32bit;
  }
  // Also the answer for two samples, and for four samples of fewer than 8 bits.
  return pfCustom;
}
