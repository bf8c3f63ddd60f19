#include "pictures/GraphicCompression.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// A run-length decoder's view of its input and output: bytes are taken and
// written only through it, so neither side can be overrun.
class TRunLengthSpan {
public:
  TRunLengthSpan(const std::uint8_t* source, std::int64_t packedSize, std::uint8_t* dest, std::int64_t unpackedSize)
      : FIn(source), FInLeft(std::max<std::int64_t>(packedSize, 0)), FOut(dest),
        FOutLeft(std::max<std::int64_t>(unpackedSize, 0)) {}

  std::int64_t InLeft() const { return FInLeft; }
  std::int64_t OutLeft() const { return FOutLeft; }
  const std::uint8_t* In() const { return FIn; }

  std::uint8_t Take() {
    --FInLeft;
    return *FIn++;
  }
  // Copies count bytes, cut to what both sides hold; the input moves past
  // all count bytes where it has them (the cut-off rest of a literal run
  // belongs to no later packet).
  void Copy(std::int64_t count) {
    const std::int64_t n = std::min({count, FInLeft, FOutLeft});
    if (n > 0) std::memcpy(FOut, FIn, static_cast<std::size_t>(n));
    FOut += n;
    FOutLeft -= n;
    SkipIn(count);
  }
  void Fill(std::uint8_t value, std::int64_t count) {
    const std::int64_t n = std::min(count, FOutLeft);
    if (n > 0) std::memset(FOut, value, static_cast<std::size_t>(n));
    FOut += n;
    FOutLeft -= n;
  }
  // count copies of the size bytes at value, cut to the room left.
  void FillPattern(const std::uint8_t* value, int size, std::int64_t count) {
    for (std::int64_t i = 0; i < count && FOutLeft > 0; ++i) {
      const std::int64_t n = std::min<std::int64_t>(size, FOutLeft);
      std::memcpy(FOut, value, static_cast<std::size_t>(n));
      FOut += n;
      FOutLeft -= n;
    }
  }
  void SkipIn(std::int64_t count) {
    const std::int64_t n = std::min(count, FInLeft);
    FIn += n;
    FInLeft -= n;
  }

private:
  const std::uint8_t* FIn;
  std::int64_t FInLeft;
  std::uint8_t* FOut;
  std::int64_t FOutLeft;
};

}  // namespace

// ---------------------------------------------------------------------------
// Targa

TTargaRLEDecoder::TTargaRLEDecoder(int colorDepth) : FColorDepth(colorDepth) {}

int TTargaRLEDecoder::PixelSize() const {
  switch (FColorDepth) {
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
      return (FColorDepth + 1) / 8;
    default:
      return 0;
  }
}

void TTargaRLEDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                              std::int64_t unpackedSize) {
  const int pixelSize = PixelSize();
  if (pixelSize == 0 || unpackedSize <= 0) return;
  // Counted in bytes from here on: pixel counts times at most 4 cannot overflow.
  TRunLengthSpan span(source, packedSize, dest,
                      std::min(unpackedSize, std::numeric_limits<std::int64_t>::max() / 4) * pixelSize);
  while (span.OutLeft() > 0 && span.InLeft() > 0) {
    const std::uint8_t header = span.Take();
    const std::int64_t count = (header & 0x7F) + 1;
    if (header & 0x80) {
      if (span.InLeft() < pixelSize) break;
      span.FillPattern(span.In(), pixelSize, count);
      span.SkipIn(pixelSize);
    } else {
      span.Copy(count * pixelSize);
    }
  }
  source = span.In();
}

std::int64_t TTargaRLEDecoder::PackedSizeLimit(std::int64_t pixelCount) const {
  // A single pixel between runs takes a header of its own.
  if (pixelCount <= 0 || PixelSize() == 0) return 0;
  return pixelCount * (PixelSize() + 1);
}

void TTargaRLEDecoder::Pack(const std::uint8_t* source, std::uint8_t* dest, std::int64_t& bytesWritten,
                            std::int64_t pixelCount) {
  bytesWritten = 0;
  const std::int64_t pixelSize = PixelSize();
  if (pixelSize == 0 || pixelCount <= 0) return;
  auto same = [&](std::int64_t a, std::int64_t b) {
    return std::memcmp(source + a * pixelSize, source + b * pixelSize, static_cast<std::size_t>(pixelSize)) == 0;
  };
  std::uint8_t* out = dest;
  std::int64_t pos = 0;
  while (pos < pixelCount) {
    // Pixels that differ from their successor (the last pixel has none).
    std::int64_t different = 0;
    while (different < 128 && pos + different < pixelCount &&
           !(pos + different + 1 < pixelCount && same(pos + different, pos + different + 1)))
      ++different;
    if (different > 0) {
      *out++ = static_cast<std::uint8_t>(different - 1);
      std::memcpy(out, source + pos * pixelSize, static_cast<std::size_t>(different * pixelSize));
      out += different * pixelSize;
      pos += different;
    }
    if (pos >= pixelCount) break;
    std::int64_t equal = 1;
    while (equal < 128 && pos + equal < pixelCount && same(pos, pos + equal)) ++equal;
    if (equal >= 2) {
      *out++ = static_cast<std::uint8_t>((equal - 1) | 0x80);
      std::memcpy(out, source + pos * pixelSize, static_cast<std::size_t>(pixelSize));
      out += pixelSize;
      pos += equal;
    }
  }
  bytesWritten = out - dest;
}

// ---------------------------------------------------------------------------
// PackBits

void TPackbitsRLEDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                                 std::int64_t unpackedSize) {
  TRunLengthSpan span(source, packedSize, dest, unpackedSize);
  while (span.OutLeft() > 0 && span.InLeft() > 0) {
    const auto header = static_cast<std::int8_t>(span.Take());
    if (header >= 0) {
      span.Copy(header + 1);
    } else if (header != -128) {
      if (span.InLeft() == 0) break;
      span.Fill(span.Take(), 1 - header);
    }
  }
}

// ---------------------------------------------------------------------------
// PCX

void TPCXRLEDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                            std::int64_t unpackedSize) {
  TRunLengthSpan span(source, packedSize, dest, unpackedSize);
  while (span.OutLeft() > 0 && span.InLeft() > 0) {
    const std::uint8_t byte = span.Take();
    if (byte >= 0xC0) {
      if (span.InLeft() == 0) break;
      span.Fill(span.Take(), byte & 0x3F);
    } else {
      span.Fill(byte, 1);
    }
  }
}

// ---------------------------------------------------------------------------
// SGI

TSGIRLEDecoder::TSGIRLEDecoder(int sampleSize) : FSampleSize(sampleSize) {}

void TSGIRLEDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                            std::int64_t unpackedSize) {
  TRunLengthSpan span(source, packedSize, dest, unpackedSize);
  if (FSampleSize != 16) {
    while (span.InLeft() > 0 && span.OutLeft() > 0) {
      const std::uint8_t header = span.Take();
      const std::int64_t count = header & 0x7F;
      if (count == 0) return;
      if (header & 0x80) {
        span.Copy(count);
      } else {
        if (span.InLeft() == 0) return;
        span.Fill(span.Take(), count);
      }
    }
    return;
  }
  // 16-bit samples: whole samples only, in their stored byte order.
  while (span.InLeft() >= 2 && span.OutLeft() >= 2) {
    span.Take();  // the high byte of the header word holds nothing of use
    const std::uint8_t header = span.Take();
    const std::int64_t count = header & 0x7F;
    if (count == 0) return;
    if (header & 0x80) {
      const std::int64_t samples = std::min(count, span.OutLeft() / 2);
      span.Copy(samples * 2);
      span.SkipIn((count - samples) * 2);
    } else {
      if (span.InLeft() < 2) return;
      const std::uint8_t high = span.Take();
      const std::uint8_t low = span.Take();
      for (std::int64_t i = 0; i < count && span.OutLeft() >= 2; ++i) {
        span.Fill(high, 1);
        span.Fill(low, 1);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// CUT

void TCUTRLEDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                            std::int64_t unpackedSize) {
  TRunLengthSpan span(source, packedSize, dest, unpackedSize);
  span.SkipIn(2);  // the line's byte count
  while (span.InLeft() > 0) {
    const std::uint8_t header = span.Take();
    if (header == 0) break;
    const std::int64_t count = header & 0x7F;
    if (header & 0x80) {
      if (span.InLeft() == 0) break;
      span.Fill(span.Take(), count);
    } else {
      span.Copy(count);
    }
  }
  source = span.In();
}

// ---------------------------------------------------------------------------
// Paint Shop Pro

void TPSPRLEDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                            std::int64_t unpackedSize) {
  TRunLengthSpan span(source, packedSize, dest, unpackedSize);
  while (span.InLeft() > 0 && span.OutLeft() > 0) {
    const std::uint8_t header = span.Take();
    if (header >= 128) {
      if (span.InLeft() == 0) break;
      span.Fill(span.Take(), header - 128);
    } else {
      span.Copy(header);
    }
  }
}

// ---------------------------------------------------------------------------
// RLA

void TRLADecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                         std::int64_t unpackedSize) {
  TRunLengthSpan span(source, packedSize, dest, unpackedSize);
  while (span.InLeft() > 0 && span.OutLeft() > 0) {
    const auto header = static_cast<std::int8_t>(span.Take());
    if (header < 0) {
      span.Copy(-header);
    } else {
      if (span.InLeft() == 0) break;
      span.Fill(span.Take(), header + 1);
    }
  }
}

// ---------------------------------------------------------------------------
// GIF LZW

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// The string of a code is its prefix's string plus its last byte; the length
// and first byte are kept so that a string is written back to front straight
// into the target, without a stack and without following a chain longer than
// the table.
struct TLZWTable {
  std::array<std::uint16_t, kTableSize> Prefix;
  std::array<std::uint8_t, kTableSize> Last;
  std::array<std::uint8_t, kTableSize> First;
  std::array<std::uint16_t, kTableSize> Length;
};

}  // namespace

TGIFLZWDecoder::TGIFLZWDecoder(int initialCodeSize) : FInitialCodeSize(initialCodeSize) {}

void TGIFLZWDecoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                            std::int64_t unpackedSize) {
  if (FInitialCodeSize < 1 || FInitialCodeSize >= kMaxCodeBits || packedSize <= 0 || unpackedSize <= 0) return;
  const int clearCode = 1 << FInitialCodeSize;
  const int endCode = clearCode + 1;
  const int firstFree = clearCode + 2;

  auto table = std::make_unique<TLZWTable>();
  for (int i = 0; i < clearCode; ++i) {
    table->Prefix[i] = 0;
    table->Last[i] = table->First[i] = static_cast<std::uint8_t>(i);
    table->Length[i] = 1;
  }

  const std::uint8_t* in = source;
  std::int64_t inLeft = packedSize;
  std::uint8_t* out = dest;
  std::int64_t outLeft = unpackedSize;

  int codeSize = FInitialCodeSize + 1;
  int nextFree = firstFree;  // kTableSize once the table is full
  int previous = -1;         // none after a clear
  std::uint32_t bits = 0;
  int bitCount = 0;

  while (inLeft > 0 && outLeft > 0) {
    bits |= std::uint32_t(*in++) << bitCount;
    bitCount += 8;
    --inLeft;
    while (bitCount >= codeSize && outLeft > 0) {
      const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
      bits >>= codeSize;
      bitCount -= codeSize;

      if (code == endCode) return;
      if (code == clearCode) {
        codeSize = FInitialCodeSize + 1;
        nextFree = firstFree;
        previous = -1;
        continue;
      }
      // A code the table does not hold yet (the one being made is allowed
      // when there is a previous string to make it from): damaged data.
      if (previous < 0 ? code >= clearCode : code > nextFree || code >= kTableSize) return;

      if (previous >= 0 && nextFree < kTableSize) {
        // The new entry: the previous string plus the first byte of this one
        // (of the previous one when this code is the entry itself).
        const int entry = nextFree;
        table->Prefix[entry] = static_cast<std::uint16_t>(previous);
        table->First[entry] = table->First[previous];
        table->Last[entry] = code == entry ? table->First[previous] : table->First[code];
        table->Length[entry] = static_cast<std::uint16_t>(table->Length[previous] + 1);
        ++nextFree;
      }

      // The code's string, cut to the room left, written from its end.
      const std::int64_t length = table->Length[code];
      const std::int64_t written = std::min(length, outLeft);
      int c = code;
      for (std::int64_t skip = length - written; skip > 0; --skip) c = table->Prefix[c];
      for (std::int64_t i = written - 1; i >= 0; --i) {
        out[i] = table->Last[c];
        c = table->Prefix[c];
      }
      out += written;
      outLeft -= written;
      previous = code;
      // Wider codes from the one after the entry 2^width - 1 was made on (at
      // once after the first code for size 1, whose first entry needs them).
      if (nextFree >= (1 << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
    }
  }
}

// ---------------------------------------------------------------------------
// LZ77 (zlib)

namespace {

[[noreturn]] void RaiseLZ77Error() { throw EGraphicCompression("LZ77 Dekompressionsfehler."); }

// The stream cannot go on after its end or a fault; Z_BUF_ERROR only says
// that a call had nothing to do (no input left, or no room), and the next
// call with more input goes on.
bool Finished(int status) {
  return status == Z_STREAM_END || status == Z_NEED_DICT || (status < 0 && status != Z_BUF_ERROR);
}

}  // namespace

TLZ77Decoder::TLZ77Decoder(int flushMode, bool autoReset)
    : FStream(new z_stream{}), FFlushMode(flushMode), FAutoReset(autoReset) {}

TLZ77Decoder::~TLZ77Decoder() {
  if (FInitialized) inflateEnd(FStream);
  delete FStream;
}

void TLZ77Decoder::BeginUnpack() {
  if (FInitialized) {
    inflateEnd(FStream);
    FInitialized = false;
  }
  *FStream = z_stream{};
  if (inflateInit(FStream) != Z_OK) RaiseLZ77Error();
  FInitialized = true;
  FStatus = Z_OK;
  FAvailableInput = FAvailableOutput = 0;
}

void TLZ77Decoder::EndUnpack() {
  const bool wasInitialized = FInitialized;
  FInitialized = false;
  if (!wasInitialized || inflateEnd(FStream) != Z_OK) RaiseLZ77Error();
}

void TLZ77Decoder::Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                          std::int64_t unpackedSize) {
  std::int64_t inLeft = std::max<std::int64_t>(packedSize, 0);
  std::int64_t outLeft = std::max<std::int64_t>(unpackedSize, 0);
  FAvailableInput = inLeft;
  FAvailableOutput = outLeft;
  if (!FInitialized) {
    FStatus = Z_STREAM_ERROR;
    return;
  }
  if (FAutoReset) {
    inflateReset(FStream);
    FStatus = Z_OK;
  }
  if (Finished(FStatus)) return;

  // zlib counts in 32 bits: larger buffers go through in pieces, which
  // inflates the same as one call would.
  constexpr std::int64_t kPiece = std::numeric_limits<uInt>::max();
  bool cut = false;
  do {
    const auto inPiece = static_cast<uInt>(std::min(inLeft, kPiece));
    const auto outPiece = static_cast<uInt>(std::min(outLeft, kPiece));
    cut = inPiece < inLeft || outPiece < outLeft;
    FStream->next_in = const_cast<Bytef*>(source);
    FStream->avail_in = inPiece;
    FStream->next_out = dest;
    FStream->avail_out = outPiece;
    FStatus = inflate(FStream, FFlushMode);
    const uInt consumed = inPiece - FStream->avail_in;
    const uInt produced = outPiece - FStream->avail_out;
    source += consumed;
    dest += produced;
    inLeft -= consumed;
    outLeft -= produced;
  } while (cut && FStatus == Z_OK && inLeft > 0 && outLeft > 0);
  FAvailableInput = inLeft;
  FAvailableOutput = outLeft;
}
