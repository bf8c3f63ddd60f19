#include "framework/metafile/EmfTextStreams.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

constexpr std::uint64_t kNowhere = ~std::uint64_t(0);

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// The positions of a stream that hold a property, with how many of them lie
// before any position, and the nth of them, in a few steps.
class TEmfTextStreams::TPositions {
 public:
  // Room for positions a little past the stream: a text read up to its NUL
  // may end on the first unit past it.
  explicit TPositions(std::uint64_t size) : FWords(size / 64 + 2, 0) {}

  void Add(std::uint64_t at) { FWords[at / 64] |= std::uint64_t(1) << (at % 64); }
  void Finish() {
    FBefore.assign(FWords.size() + 1, 0);
    for (std::size_t word = 0; word < FWords.size(); ++word)
      FBefore[word + 1] = FBefore[word] + std::uint64_t(std::popcount(FWords[word]));
  }

  // Positions before at (at most the stream's size).
  std::uint64_t Before(std::uint64_t at) const {
    const std::uint64_t below = (std::uint64_t(1) << (at % 64)) - 1;
    return FBefore[at / 64] + std::uint64_t(std::popcount(FWords[at / 64] & below));
  }
  // The nth position from 0, or kNowhere.
  std::uint64_t Nth(std::uint64_t n) const {
    if (n >= FBefore.back()) return kNowhere;
    const std::size_t word = std::size_t(std::upper_bound(FBefore.begin(), FBefore.end(), n) - FBefore.begin()) - 1;
    std::uint64_t bits = FWords[word];
    for (std::uint64_t skip = n - FBefore[word]; skip > 0; --skip) bits &= bits - 1;
    return word * 64 + std::uint64_t(std::countr_zero(bits));
  }
  std::uint64_t First(std::uint64_t from) const { return Nth(Before(from)); }
  std::uint64_t Last(std::uint64_t before) const {
    const std::uint64_t count = Before(before);
    return count == 0 ? kNowhere : Nth(count - 1);
  }
  bool Any(std::uint64_t from, std::uint64_t to) const { return Before(to) > Before(from); }

 private:
  std::vector<std::uint64_t> FWords;
  std::vector<std::uint64_t> FBefore;
};

// Units of one width from one byte offset on, up to the one the file's end
// cuts (its missing bytes 0): where they are NUL, where "]]>" begins, and
// where the encoding breaks whatever text holds them (a lone surrogate; a
// UTF-8 sequence that is malformed, or a continuation byte outside one).
struct TEmfTextStreams::TUnits {
  TUnits(std::string_view bytes, unsigned width, unsigned alignment)
      : Bytes(bytes),
        Width(width),
        Alignment(alignment),
        Count(bytes.size() > alignment ? (bytes.size() - alignment + width - 1) / width : 0),
        Nul(Count),
        SectionEnd(Count),
        Invalid(Count) {
    std::uint64_t sequenceEnd = 0;
    for (std::uint64_t i = 0; i < Count; ++i) {
      const std::uint32_t unit = Unit(i);
      if (unit == 0) Nul.Add(i);
      if (unit == ']' && Unit(i + 1) == ']' && Unit(i + 2) == '>') SectionEnd.Add(i);
      if (width == 2) {
        if ((IsHighSurrogate(unit) && !IsLowSurrogate(Unit(i + 1))) ||
            (IsLowSurrogate(unit) && (i == 0 || !IsHighSurrogate(Unit(i - 1)))))
          Invalid.Add(i);
      } else if (i >= sequenceEnd && unit >= 0x80) {
        const std::uint64_t length = SequenceLength(i);
        if (length == 0)
          Invalid.Add(i);
        else
          sequenceEnd = i + length;
      }
    }
    Nul.Finish();
    SectionEnd.Finish();
    Invalid.Finish();
  }

  std::uint8_t Byte(std::uint64_t at) const { return at < Bytes.size() ? std::uint8_t(Bytes[at]) : 0; }
  std::uint32_t Unit(std::uint64_t i) const {
    const std::uint64_t at = Alignment + i * Width;
    return Width == 1 ? Byte(at) : std::uint32_t(Byte(at) | Byte(at + 1) << 8);
  }
  std::uint64_t Index(std::uint64_t at) const { return (at - Alignment) / Width; }

  // The length of the well-formed UTF-8 sequence a byte leads (glibc's
  // rules), or 0.
  std::uint64_t SequenceLength(std::uint64_t i) const {
    const std::uint8_t lead = Byte(i);
    if (lead < 0x80) return 1;
    std::uint64_t length = 0;
    std::uint8_t least = 0x80, most = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) least = 0xA0;
      if (lead == 0xED) most = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) least = 0x90;
      if (lead == 0xF4) most = 0x8F;
    } else {
      return 0;
    }
    if (i + length > Count) return 0;
    if (Byte(i + 1) < least || Byte(i + 1) > most) return 0;
    for (std::uint64_t k = 2; k < length; ++k)
      if (!IsContinuation(Byte(i + k))) return 0;
    return length;
  }
  // A continuation byte of a well-formed sequence that began before it.
  bool InsideSequence(std::uint64_t i) const {
    if (i >= Count || !IsContinuation(Byte(i))) return false;
    for (std::uint64_t back = 1; back <= 3 && back <= i; ++back)
      if (!IsContinuation(Byte(i - back))) return SequenceLength(i - back) > back;
    return false;
  }

  // Whether the units from the index on, count of them and written up to
  // their first NUL, hold "]]>".
  bool EndsSection(std::uint64_t from, std::uint64_t count) const {
    const std::uint64_t end = SectionEnd.First(from);
    if (end == kNowhere || end + 3 > from + count) return false;
    const std::uint64_t nul = Nul.First(from);
    return nul == kNowhere || nul > end;
  }

  std::string_view Bytes;
  unsigned Width, Alignment;
  std::uint64_t Count;
  TPositions Nul, SectionEnd, Invalid;
};

// Glyph numbers from one byte offset on through a font's table: where one
// writes a character (a number beyond the table writes nothing), where it
// writes a NUL, and where three characters in a row begin that read "]]>"
// or ">]]".
struct TEmfTextStreams::TGlyphs {
  TGlyphs(const TUnits& units, const TEmfGlyphTable& table)
      : Written(units.Count), Nul(units.Count), Forward(units.Count), Backward(units.Count) {
    // The last two characters written, and where.
    std::uint64_t at[2] = {0, 0};
    char32_t written[2] = {0, 0};
    for (std::uint64_t i = 0; i < units.Count; ++i) {
      const std::uint32_t glyph = units.Unit(i);
      if (glyph >= table.size() || table[glyph] > 0x1FFFFF) continue;
      const char32_t c = table[glyph];
      Written.Add(i);
      if (c == 0) Nul.Add(i);
      if (written[0] == ']' && written[1] == ']' && c == '>') Forward.Add(at[0]);
      if (written[0] == '>' && written[1] == ']' && c == ']') Backward.Add(at[0]);
      at[0] = at[1], written[0] = written[1];
      at[1] = i, written[1] = c;
    }
    Written.Finish();
    Nul.Finish();
    Forward.Finish();
    Backward.Finish();
  }

  // Where the third character written from the one at the index lies.
  std::uint64_t ThirdFrom(std::uint64_t i) const { return Written.Nth(Written.Before(i) + 2); }

  TPositions Written, Nul, Forward, Backward;
};

TEmfTextStreams::TEmfTextStreams(std::string_view bytes) : FBytes(bytes) {}

TEmfTextStreams::~TEmfTextStreams() = default;

TEmfTextStreams::TUnits& TEmfTextStreams::Units(unsigned width, unsigned alignment) {
  std::unique_ptr<TUnits>& units = FUnits[{width, alignment}];
  if (!units) units = std::make_unique<TUnits>(FBytes, width, alignment);
  return *units;
}

bool TEmfTextStreams::EightBitEndsSection(std::uint64_t at, std::uint64_t count) {
  return Units(1, 0).EndsSection(at, count);
}

bool TEmfTextStreams::WideEndsSection(std::uint64_t at, std::uint64_t count) {
  const TUnits& units = Units(2, at % 2);
  return units.EndsSection(units.Index(at), count);
}

bool TEmfTextStreams::Utf8Valid(std::uint64_t at, std::uint64_t count) {
  const TUnits& units = Units(1, 0);
  return !units.Invalid.Any(at, at + count) && !units.InsideSequence(at) && !units.InsideSequence(at + count);
}

bool TEmfTextStreams::Utf16Valid(std::uint64_t at, std::uint64_t count) {
  const TUnits& units = Units(2, at % 2);
  const std::uint64_t from = units.Index(at);
  return count == 0 || (!units.Invalid.Any(from, from + count) && !IsLowSurrogate(units.Unit(from)) &&
                        !IsHighSurrogate(units.Unit(from + count - 1)));
}

std::uint64_t TEmfTextStreams::EightBitLength(std::uint64_t at) {
  const TUnits& units = Units(1, 0);
  const std::uint64_t nul = units.Nul.First(at);
  // Past the stream every unit is NUL.
  return (nul == kNowhere ? std::max(units.Count, at) : nul) - at + 1;
}

std::uint64_t TEmfTextStreams::WideLength(std::uint64_t at) {
  const TUnits& units = Units(2, at % 2);
  const std::uint64_t from = units.Index(at);
  const std::uint64_t nul = units.Nul.First(from);
  return (nul == kNowhere ? std::max(units.Count, from) : nul) - from + 1;
}

bool TEmfTextStreams::GlyphsEndSection(const TEmfGlyphTable& table, std::uint64_t at, std::uint64_t count,
                                       bool reversed) {
  const TUnits& units = Units(2, at % 2);
  std::unique_ptr<TGlyphs>& glyphs = FGlyphs[{&table, unsigned(at % 2)}];
  if (!glyphs) glyphs = std::make_unique<TGlyphs>(units, table);
  const std::uint64_t from = units.Index(at), to = from + count;
  if (!reversed) {
    const std::uint64_t begins = glyphs->Forward.First(from);
    if (begins == kNowhere) return false;
    const std::uint64_t ends = glyphs->ThirdFrom(begins);
    const std::uint64_t nul = glyphs->Nul.First(from);
    return ends < to && (nul == kNowhere || nul > begins);
  }
  // Reversed, the text written is what follows the last NUL.
  const std::uint64_t nul = glyphs->Nul.Last(to);
  const std::uint64_t begins = glyphs->Backward.First(nul != kNowhere && nul >= from ? nul + 1 : from);
  return begins != kNowhere && glyphs->ThirdFrom(begins) < to;
}
