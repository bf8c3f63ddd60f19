// libFuzzer target: the picture decoders over random packed data and random
// target sizes. Input: byte 0 picks the decoder, byte 1 its parameter (GIF
// code size; zlib reset flag and flush mode), bytes 2-3 the target size
// (little-endian), byte 4 where the data is cut in two calls; the rest is the
// packed data. Data and target are blocks of exactly their sizes, so the
// sanitizer sees any byte read or written beside them; the cursors must stay
// inside them too. The Targa packing must unpack to its pixels.

#include "fuzz/FuzzFault.h"

#include "pictures/GraphicCompression.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kTarget = "DecodersFuzzer";
constexpr int kTargaDepths[] = {8, 15, 16, 24, 32};

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

std::unique_ptr<TDecoder> MakeDecoder(std::uint8_t kind, std::uint8_t parameter) {
  switch (kind % 14) {
    case 0:
      return std::make_unique<TPackbitsRLEDecoder>();
    case 1:
      return std::make_unique<TPCXRLEDecoder>();
    case 2:
      return std::make_unique<TSGIRLEDecoder>(8);
    case 3:
      return std::make_unique<TSGIRLEDecoder>(16);
    case 4:
      return std::make_unique<TCUTRLEDecoder>();
    case 5:
      return std::make_unique<TPSPRLEDecoder>();
    case 6:
      return std::make_unique<TRLADecoder>();
    case 7:
      return std::make_unique<TGIFLZWDecoder>(parameter % 14 - 1);  // -1 to 12, the invalid ones too
    case 13:
      // Flush modes Z_NO_FLUSH to Z_TREES.
      return std::make_unique<TLZ77Decoder>((parameter >> 1) % 7, (parameter & 1) != 0);
    default:
      return std::make_unique<TTargaRLEDecoder>(kTargaDepths[(kind % 14 - 8) % 5]);
  }
}

// Whether Unpack moves the cursors (the others leave both).
bool MovesSource(const TDecoder& d) {
  return dynamic_cast<const TTargaRLEDecoder*>(&d) || dynamic_cast<const TCUTRLEDecoder*>(&d) ||
         dynamic_cast<const TLZ77Decoder*>(&d);
}

std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  return copy;
}

// Packs the bytes as pixels and unpacks them again.
void CheckTargaPacking(TTargaRLEDecoder& decoder, const std::uint8_t* data, std::size_t size) {
  const std::size_t pixelSize = static_cast<std::size_t>((decoder.ColorDepth() + 1) / 8);
  const std::int64_t count = static_cast<std::int64_t>(size / pixelSize);
  const std::size_t pixelBytes = static_cast<std::size_t>(count) * pixelSize;
  const auto pixels = ExactCopy(data, pixelBytes);
  const std::int64_t limit = decoder.PackedSizeLimit(count);
  std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[static_cast<std::size_t>(limit)]);
  std::int64_t written = -1;
  decoder.Pack(pixels.get(), packed.get(), written, count);
  Check(written >= 0 && written <= limit, "the packing wrote more than its limit");

  std::unique_ptr<std::uint8_t[]> unpacked(new std::uint8_t[pixelBytes]);
  const std::uint8_t* source = packed.get();
  std::uint8_t* dest = unpacked.get();
  decoder.Unpack(source, dest, written, count);
  Check(source == packed.get() + written, "the packed pixels were not all read back");
  Check(pixelBytes == 0 || std::memcmp(unpacked.get(), pixels.get(), pixelBytes) == 0,
        "the packed pixels unpack to other pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::unique_ptr<TDecoder> decoder = MakeDecoder(data[0], data[1]);
  const std::size_t targetSize = data[2] | std::size_t(data[3]) << 8;
  const std::size_t packedSize = size - 5;
  const std::size_t firstPiece = packedSize * data[4] / 255;
  const auto packed = ExactCopy(data + 5, packedSize);
  // Targa counts pixels; its target holds them whole.
  std::size_t targetBytes = targetSize;
  if (auto* targa = dynamic_cast<TTargaRLEDecoder*>(decoder.get()))
    targetBytes = targetSize * static_cast<std::size_t>((targa->ColorDepth() + 1) / 8);
  std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[targetBytes]);

  const bool moves = MovesSource(*decoder);
  auto* lz77 = dynamic_cast<TLZ77Decoder*>(decoder.get());
  const std::uint8_t* const packedEnd = packed.get() + packedSize;
  const std::uint8_t* source = packed.get();
  std::uint8_t* dest = target.get();
  std::size_t targetLeft = targetSize;
  decoder->BeginUnpack();
  for (int call = 0; call < 2; ++call) {
    // The second call gets the rest: after the first piece, or, for zlib,
    // from where inflate stopped.
    const std::size_t piece = call == 0 ? firstPiece : static_cast<std::size_t>(packedEnd - source);
    const std::uint8_t* sourceBefore = source;
    std::uint8_t* destBefore = dest;
    decoder->Unpack(source, dest, static_cast<std::int64_t>(piece), static_cast<std::int64_t>(targetLeft));
    Check(source >= sourceBefore && source <= sourceBefore + piece, "the source cursor left the data");
    Check(dest >= destBefore && dest <= target.get() + targetBytes, "the target cursor left the target");
    if (!moves) Check(source == sourceBefore && dest == destBefore, "a decoder that keeps its cursors moved them");
    if (lz77) {
      Check(lz77->AvailableInput() == static_cast<std::int64_t>(piece) - (source - sourceBefore),
            "the zlib decoder's input left does not match its cursor");
      Check(lz77->AvailableOutput() == static_cast<std::int64_t>(targetLeft) - (dest - destBefore),
            "the zlib decoder's output left does not match its cursor");
      targetLeft -= static_cast<std::size_t>(dest - destBefore);
    } else {
      source = sourceBefore + piece;  // as the readers go on after the sizes they know
    }
  }
  decoder->EndUnpack();

  if (auto* targa = dynamic_cast<TTargaRLEDecoder*>(decoder.get())) CheckTargaPacking(*targa, packed.get(), packedSize);
  return 0;
}
