#include "framework/metafile/EmfStringMarkup.h"

#include "framework/metafile/EmfTextStreams.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrSaveDc = 33;
constexpr std::uint32_t kEmrRestoreDc = 34;
constexpr std::uint32_t kEmrSelectObject = 37;
constexpr std::uint32_t kEmrCreatePen = 38;
constexpr std::uint32_t kEmrCreateBrushIndirect = 39;
constexpr std::uint32_t kEmrDeleteObject = 40;
constexpr std::uint32_t kEmrExtCreateFontIndirectW = 82;
constexpr std::uint32_t kEmrExtTextOutA = 83;
constexpr std::uint32_t kEmrExtTextOutW = 84;
constexpr std::uint32_t kEmrCreateMonoBrush = 93;
constexpr std::uint32_t kEmrCreateDibPatternBrushPt = 94;
constexpr std::uint32_t kEmrExtCreatePen = 95;
constexpr std::uint32_t kEmrSmallTextOut = 108;

constexpr std::uint32_t kStockObject = 0x80000000;
constexpr std::uint32_t kEtoGlyphIndex = 0x10;
constexpr std::uint32_t kEtoNoRect = 0x100;
constexpr std::uint32_t kEtoSmallChars = 0x200;
constexpr std::uint8_t kHebrewCharset = 177;
constexpr std::uint8_t kArabicCharset = 178;

// From a record's start: the header's nHandles; an object record's handle;
// LOGFONTW's lfWeight, lfItalic, lfCharSet and lfFaceName after the record's
// type, size and font handle; EMRTEXT (after the type, size, bounds,
// graphics mode and scales) from its reference point on, as libemf2svg
// takes it; SMALLTEXTOUT's count and options, and its fixed part.
constexpr std::uint64_t kHandlesAt = 56;
constexpr std::uint64_t kObjectAt = 8;
constexpr std::uint64_t kWeightAt = 28;
constexpr std::uint64_t kItalicAt = 32;
constexpr std::uint64_t kCharsetAt = 35;
constexpr std::uint64_t kFaceNameAt = 40;
constexpr std::uint64_t kFaceNameCharacters = 32;
constexpr std::uint64_t kTextAt = 36;
constexpr std::uint64_t kTextCountAt = 44;
constexpr std::uint64_t kTextOffsetAt = 48;
constexpr std::uint64_t kTextOptionsAt = 52;
constexpr std::uint64_t kSmallCountAt = 16;
constexpr std::uint64_t kSmallOptionsAt = 20;
constexpr std::uint64_t kSmallFixedPart = 36;
constexpr std::uint64_t kSmallBounds = 16;

// The file's bytes, each byte past its end read as 0 (as the converter,
// handed kEmfReadPastEnd zero bytes more, reads them).
class TEmfBytes {
 public:
  explicit TEmfBytes(std::string_view bytes) : FBytes(bytes) {}

  std::uint64_t Size() const { return FBytes.size(); }
  bool Has(std::uint64_t at, std::uint64_t count) const { return at <= FBytes.size() && count <= FBytes.size() - at; }
  std::uint8_t Byte(std::uint64_t at) const { return at < FBytes.size() ? std::uint8_t(FBytes[at]) : 0; }
  std::uint16_t U16(std::uint64_t at) const { return std::uint16_t(Byte(at) | Byte(at + 1) << 8); }
  std::uint32_t U32(std::uint64_t at) const { return std::uint32_t(U16(at)) | std::uint32_t(U16(at + 2)) << 16; }

 private:
  std::string_view FBytes;
};

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether a face name's 16-bit units are UTF-16 that iconv takes: every
// surrogate in a pair, none cut off at the end.
bool FaceUtf16Valid(const TEmfBytes& bytes, std::uint64_t at, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint16_t unit = bytes.U16(at + 2 * i);
    if (IsLowSurrogate(unit)) return false;
    if (IsHighSurrogate(unit)) {
      if (i + 1 == count || !IsLowSurrogate(bytes.U16(at + 2 * (i + 1)))) return false;
      ++i;
    }
  }
  return true;
}

// A font as libemf2svg keeps it for a glyph text: its face name (none where
// it holds no valid UTF-16), weight, slant and character set.
struct TFont {
  std::optional<std::string> Face;
  std::int32_t Weight = 0;
  bool Italic = false;
  std::uint8_t Charset = 0;
};

// An entry of libemf2svg's object table: what a handle was made as, a brush
// or pen taking precedence when it is selected (it clears an entry only when
// the object is deleted).
struct TObject {
  bool Brush = false;
  bool Pen = false;
  bool Font = false;
  TFont FontMade;
};

// A face name as libemf2svg turns it into UTF-8: all 32 characters
// converted, up to the first NUL written; none when any of them is no valid
// UTF-16.
std::optional<std::string> FaceOf(const TEmfBytes& bytes, std::uint64_t at) {
  if (!FaceUtf16Valid(bytes, at, kFaceNameCharacters)) return std::nullopt;
  std::string face;
  for (std::uint64_t i = 0; i < kFaceNameCharacters; ++i) {
    std::uint32_t c = bytes.U16(at + 2 * i);
    if (c == 0) break;
    if (IsHighSurrogate(c)) c = 0x10000 + ((c - 0xD800) << 10) + (bytes.U16(at + 2 * ++i) - 0xDC00);
    if (c < 0x80) {
      face += char(c);
    } else if (c < 0x800) {
      face += char(0xC0 | c >> 6);
      face += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      face += char(0xE0 | c >> 12);
      face += char(0x80 | (c >> 6 & 0x3F));
      face += char(0x80 | (c & 0x3F));
    } else {
      face += char(0xF0 | c >> 18);
      face += char(0x80 | (c >> 12 & 0x3F));
      face += char(0x80 | (c >> 6 & 0x3F));
      face += char(0x80 | (c & 0x3F));
    }
  }
  return face;
}

class TEmfStringReader {
 public:
  TEmfStringReader(std::string_view emf, TEmfGlyphFonts& fonts) : FBytes(emf), FStreams(emf), FFonts(fonts) {}

  TEmfStrings Read() {
    TEmfStrings strings;
    if (!FBytes.Has(0, 8) || FBytes.U32(0) != kEmrHeader) return strings;
    FObjects.resize(std::size_t(FBytes.U16(kHandlesAt)) + 1);
    std::uint64_t record = 0;
    while (FBytes.Has(record, 8)) {
      const std::uint32_t type = FBytes.U32(record);
      const std::uint32_t size = FBytes.U32(record + 4);
      if (type == kEmrEof || size < 8 || !FBytes.Has(record, size)) break;
      if (type == kEmrExtTextOutA || type == kEmrExtTextOutW || type == kEmrSmallTextOut) ++strings.Texts;
      switch (Record(record, type)) {
        case TVerdict::Written:
          break;
        case TVerdict::Refused:
          strings.Refused = true;
          return strings;
        case TVerdict::ConversionEnds:
          return strings;
      }
      record += size;
    }
    return strings;
  }

 private:
  enum class TVerdict {
    Written,
    // Markup of its own, or a crash of the converter.
    Refused,
    // libemf2svg's conversion ends here and fails: nothing after it is
    // written.
    ConversionEnds,
  };

  TVerdict Record(std::uint64_t record, std::uint32_t type) {
    switch (type) {
      case kEmrExtTextOutA:
      case kEmrExtTextOutW:
        return Text(record, type == kEmrExtTextOutW);
      case kEmrSmallTextOut:
        return SmallText(record);
      case kEmrExtCreateFontIndirectW:
        return MakeFont(record);
      case kEmrCreateBrushIndirect:
      case kEmrCreateMonoBrush:
      case kEmrCreateDibPatternBrushPt:
        // A pattern brush whose picture libemf2svg cannot read is made
        // nothing: taken as read.
        return Make(FBytes.U16(record + kObjectAt), [](TObject& object) { object.Brush = true; });
      case kEmrCreatePen:
      case kEmrExtCreatePen:
        return Make(FBytes.U32(record + kObjectAt), [](TObject& object) { object.Pen = true; });
      case kEmrDeleteObject:
        return Make(FBytes.U16(record + kObjectAt), [](TObject& object) { object = TObject(); });
      case kEmrSelectObject:
        return Select(FBytes.U32(record + kObjectAt));
      case kEmrSaveDc:
        FSaved.push_back(FFont);
        return TVerdict::Written;
      case kEmrRestoreDc:
        return Restore(std::int32_t(FBytes.U32(record + kObjectAt)));
      default:
        return TVerdict::Written;
    }
  }

  template <typename Change>
  TVerdict Make(std::uint64_t handle, Change change) {
    if (handle >= FObjects.size()) return TVerdict::ConversionEnds;
    change(FObjects[handle]);
    return TVerdict::Written;
  }

  TVerdict MakeFont(std::uint64_t record) {
    if (FaceNameLeavesAttribute(record)) return TVerdict::Refused;
    TFont font;
    font.Face = FaceOf(FBytes, record + kFaceNameAt);
    font.Weight = std::int32_t(FBytes.U32(record + kWeightAt));
    font.Italic = FBytes.Byte(record + kItalicAt) != 0;
    font.Charset = FBytes.Byte(record + kCharsetAt);
    return Make(FBytes.U16(record + kObjectAt), [&](TObject& object) {
      object.Font = true;
      object.FontMade = font;
    });
  }

  // A face name holding '"', '<' or '&' up to its first NUL.
  bool FaceNameLeavesAttribute(std::uint64_t record) const {
    for (std::uint64_t i = 0; i < kFaceNameCharacters; ++i) {
      const std::uint16_t c = FBytes.U16(record + kFaceNameAt + 2 * i);
      if (c == 0) break;
      if (c == '"' || c == '<' || c == '&') return true;
    }
    return false;
  }

  TVerdict Select(std::uint32_t handle) {
    // Stock fonts leave the font as it is.
    if ((handle & kStockObject) != 0) return TVerdict::Written;
    if (handle >= FObjects.size()) return TVerdict::ConversionEnds;
    const TObject& object = FObjects[handle];
    if (!object.Brush && !object.Pen && object.Font) FFont = object.FontMade;
    return TVerdict::Written;
  }

  // libemf2svg's RESTOREDC: the state -mode entries down the saved ones
  // (-1 the last saved), which stay saved; any other mode ends the
  // conversion.
  TVerdict Restore(std::int32_t mode) {
    if (FSaved.empty()) return TVerdict::ConversionEnds;
    std::size_t at = FSaved.size() - 1;
    std::int64_t walked = -1;
    while (walked > mode && at > 0) {
      --at;
      --walked;
    }
    if (walked != mode) return TVerdict::ConversionEnds;
    FFont = FSaved[at];
    return TVerdict::Written;
  }

  TVerdict Text(std::uint64_t record, bool wide) {
    if (record + kTextAt > FBytes.Size()) return TVerdict::ConversionEnds;
    const std::uint64_t count = FBytes.U32(record + kTextCountAt);
    const std::uint64_t at = record + FBytes.U32(record + kTextOffsetAt);
    const bool glyphs = (FBytes.U32(record + kTextOptionsAt) & kEtoGlyphIndex) != 0;
    const std::uint64_t unit = glyphs || wide ? 2 : 1;
    if (at + unit * count > FBytes.Size()) return TVerdict::ConversionEnds;
    if (glyphs) return GlyphText(at, count);
    if (!wide) return Verdict(FStreams.EightBitEndsSection(at, count));
    // iconv converts the whole count, or nothing.
    return Verdict(count != 0 && FStreams.Utf16Valid(at, count) && FStreams.WideEndsSection(at, count));
  }

  TVerdict SmallText(std::uint64_t record) {
    const std::uint64_t count = FBytes.U32(record + kSmallCountAt);
    const std::uint32_t options = FBytes.U32(record + kSmallOptionsAt);
    const std::uint64_t offset = kSmallFixedPart + ((options & kEtoNoRect) != 0 ? 0 : kSmallBounds);
    if (record + kSmallFixedPart * (offset + count) > FBytes.Size()) return TVerdict::ConversionEnds;
    const std::uint64_t at = record + offset;
    if ((options & kEtoSmallChars) != 0) {
      // A count of 0 converts up to the first NUL and that NUL.
      const std::uint64_t length = count != 0 ? count : FStreams.EightBitLength(at);
      return Verdict(FStreams.Utf8Valid(at, length) && FStreams.EightBitEndsSection(at, length));
    }
    const std::uint64_t length = count != 0 ? count : FStreams.WideLength(at);
    return Verdict(FStreams.Utf16Valid(at, length) && FStreams.WideEndsSection(at, length));
  }

  TVerdict GlyphText(std::uint64_t at, std::uint64_t count) {
    const bool reversed = FFont.Charset == kHebrewCharset || FFont.Charset == kArabicCharset;
    const TEmfGlyphTable* table = FFont.Face ? FFonts.Table(*FFont.Face, FFont.Weight, FFont.Italic) : nullptr;
    // Without a table libemf2svg writes nothing, but reverses the nothing
    // it has through a null pointer.
    if (table == nullptr) return reversed ? TVerdict::Refused : TVerdict::Written;
    return Verdict(FStreams.GlyphsEndSection(*table, at, count, reversed));
  }

  static TVerdict Verdict(bool endsSection) { return endsSection ? TVerdict::Refused : TVerdict::Written; }

  TEmfBytes FBytes;
  TEmfTextStreams FStreams;
  TEmfGlyphFonts& FFonts;
  std::vector<TObject> FObjects;
  TFont FFont;
  std::vector<TFont> FSaved;
};

}  // namespace

TEmfStrings ReadEmfStrings(std::string_view emf, TEmfGlyphFonts& fonts) {
  return TEmfStringReader(emf, fonts).Read();
}
