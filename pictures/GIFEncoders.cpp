#include "pictures/GIFEncoders.h"

#include "framework/vcl/OwnedObject.h"
#include "pictures/GIFImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const SInvalidStream = "Invalid stream operation";

// ---------------------------------------------------------------------------
// TGIFStream, TGIFWriter

std::int64_t TGIFStream::Read(void*, std::int64_t) { throw Exception(SInvalidStream); }

std::int64_t TGIFStream::Write(const void*, std::int64_t) { throw Exception(SInvalidStream); }

std::int64_t TGIFStream::Seek(std::int64_t, TSeekOrigin) { throw Exception(SInvalidStream); }

std::int64_t TGIFWriter::Write(const void* buffer, std::int64_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::int64_t left = count; left > 0;) {
    const int block = static_cast<int>(std::min<std::int64_t>(left, 255 - FCount));
    std::memcpy(&FBuffer[1 + FCount], bytes, static_cast<std::size_t>(block));
    FCount += block;
    bytes += block;
    left -= block;
    if (FCount == 255) WriteBlock();
  }
  return count < 0 ? 0 : count;
}

void TGIFWriter::WriteBlock() {
  FBuffer[0] = static_cast<std::uint8_t>(FCount);
  const int size = FCount + 1;
  FCount = 0;
  FTarget->WriteBuffer(FBuffer.data(), size);
}

void TGIFWriter::Flush() {
  if (FCount > 0) WriteBlock();
}

// ---------------------------------------------------------------------------
// TGIFEncoder

namespace {

// The four interlace passes: first row and row step.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

}  // namespace

void TGIFEncoder::Compress(TStream* stream, int bitsPerPixel, int colorCount, const std::uint8_t* pixels,
                           bool interlaced, int height, int width) {
  // Code size 1 is legal GIF but decoders disagree about it; pixels are
  // bytes, so more than 8 bits is never needed.
  bitsPerPixel = std::clamp(bitsPerPixel, 2, 8);
  FStream = stream;
  FBitsPerPixel = bitsPerPixel;
  FColorCount = colorCount;
  FData = pixels;
  FInterlace = interlaced;
  FHeight = std::max(height, 0);
  FWidth = std::max(width, 0);
  const std::uint8_t codeSize = static_cast<std::uint8_t>(bitsPerPixel);
  stream->WriteBuffer(&codeSize, 1);

  FInitialBitsPerCode = bitsPerPixel + 1;
  FBitsPerCode = FInitialBitsPerCode;
  FMaxCode = (1 << FBitsPerCode) - 1;
  FClearCode = 1 << bitsPerPixel;
  FEOFCode = FClearCode + 1;
  FBaseCode = FClearCode + 2;
  FOutputBucket = 0;
  FOutputBits = 0;
  FClearFlag = false;
  FRow = -1;
  FInterlacePass = 0;
  FPixel = nullptr;
  FPixelsLeftInRow = 0;

  TOwnedObject<TGIFWriter> writer(NewObject<TGIFWriter>(stream));
  FWriter = writer.get();
  try {
    if (pixels != nullptr && FWidth > 0 && FHeight > 0) DoCompress();
    EmitCode(FEOFCode);
    writer->Flush();
  } catch (...) {
    FWriter = nullptr;
    throw;
  }
  FWriter = nullptr;
  const std::uint8_t terminator = 0;
  stream->WriteBuffer(&terminator, 1);
}

bool TGIFEncoder::NextRow() {
  if (FRow < 0) {
    FRow = 0;
    FInterlacePass = 0;
  } else if (!FInterlace) {
    ++FRow;
  } else {
    FRow += kPassStep[FInterlacePass];
    // A pass whose first row lies outside the frame is skipped.
    while (FRow >= FHeight) {
      if (++FInterlacePass >= 4) return false;
      FRow = kPassStart[FInterlacePass];
    }
  }
  if (FRow >= FHeight) return false;
  FPixel = FData + static_cast<std::size_t>(FRow) * static_cast<std::size_t>(FWidth);
  FPixelsLeftInRow = FWidth;
  return true;
}

bool TGIFEncoder::NextPixel(int& pixel) {
  if (FPixelsLeftInRow == 0 && !NextRow()) return false;
  pixel = *FPixel++;
  --FPixelsLeftInRow;
  if (pixel >= FColorCount) throw GIFException(GIFMessages::SColorNotInTable);
  return true;
}

void TGIFEncoder::EmitCode(int code) {
  FOutputBucket |= static_cast<std::uint32_t>(code) << FOutputBits;
  FOutputBits += FBitsPerCode;
  while (FOutputBits >= 8) {
    FWriter->WriteByte(static_cast<std::uint8_t>(FOutputBucket & 0xFF));
    FOutputBucket >>= 8;
    FOutputBits -= 8;
  }
  if (code == FEOFCode && FOutputBits > 0) {
    FWriter->WriteByte(static_cast<std::uint8_t>(FOutputBucket & 0xFF));
    FOutputBucket = 0;
    FOutputBits = 0;
  }
}

void TGIFEncoder::EmitClear() {
  FClearFlag = true;
  EmitCode(FClearCode);
}

// ---------------------------------------------------------------------------
// TLZWEncoder

void TLZWEncoder::ClearTable() { FHashTable->fill(HashEmpty); }

int TLZWEncoder::FindSlot(std::uint32_t key) const {
  int slot = static_cast<int>((key ^ (key >> 4)) % HashSize);
  // One step for the whole search: HashSize is prime, so the probes visit
  // every slot, and the table is never more than about half full.
  const int step = slot == 0 ? 1 : HashSize - slot;
  while (true) {
    const std::uint32_t entry = (*FHashTable)[static_cast<std::size_t>(slot)];
    if (entry == HashEmpty || (entry >> 12) == key) return slot;
    slot -= step;
    if (slot < 0) slot += HashSize;
  }
}

void TLZWEncoder::EmitCode(int code) {
  TGIFEncoder::EmitCode(code);
  if (FClearFlag) {
    FBitsPerCode = FInitialBitsPerCode;
    FMaxCode = (1 << FBitsPerCode) - 1;
    FClearFlag = false;
  } else if (FNextCode > FMaxCode) {
    ++FBitsPerCode;
    FMaxCode = FBitsPerCode >= 12 ? 4096 : (1 << FBitsPerCode) - 1;
  }
}

void TLZWEncoder::EmitClear() {
  ClearTable();
  FNextCode = FBaseCode;
  TGIFEncoder::EmitClear();
}

void TLZWEncoder::DoCompress() {
  FHashTable = std::make_unique<THashTable>();
  EmitClear();
  int pixel = 0;
  if (!NextPixel(pixel)) return;
  FPrefix = pixel;
  while (NextPixel(pixel)) {
    const std::uint32_t key = (static_cast<std::uint32_t>(FPrefix) << 8) | static_cast<std::uint32_t>(pixel);
    const int slot = FindSlot(key);
    const std::uint32_t entry = (*FHashTable)[static_cast<std::size_t>(slot)];
    if (entry != HashEmpty) {
      FPrefix = static_cast<int>(entry & 0xFFF);
      continue;
    }
    EmitCode(FPrefix);
    FPrefix = pixel;
    if (FNextCode > 4094) {
      EmitClear();
    } else {
      (*FHashTable)[static_cast<std::size_t>(slot)] = (key << 12) | static_cast<std::uint32_t>(FNextCode);
      ++FNextCode;
    }
  }
  EmitCode(FPrefix);
  FHashTable.reset();
}

// ---------------------------------------------------------------------------
// TRLEEncoder
//
// A decoder adds one table entry per code after the first since a clear:
// the previous code's string plus the first pixel of the current one. So
// after a clear, the pixel p followed by the codes first free + 0, first
// free + 1, ... makes the entries "pp", "ppp", ...; each of those codes is
// the entry being made (the decoder's "code not yet in the table" case) and
// stands for one pixel more than the code before. Later codes may reuse the
// entries while the table pixel is the one being sent.

void TRLEEncoder::EmitClear() {
  FCodeSizeStep = FCodeSizeStepInit;
  FClearThreshold = FClearThresholdInit;
  FCodesSinceClear = 0;
  FRunTableMax = 0;
  TGIFEncoder::EmitClear();
  FBitsPerCode = FInitialBitsPerCode;
}

void TRLEEncoder::EmitPlain(int code) {
  FClearFlag = false;
  EmitCode(code);
  ++FCodesSinceClear;
  // The decoder widens its codes when its next free code reaches a power of two.
  if (FCodesSinceClear >= FCodeSizeStep) {
    const int oldSize = FBitsPerCode;
    ++FBitsPerCode;
    FCodeSizeStep += 1 << oldSize;
  }
  if (FCodesSinceClear >= FClearThreshold) EmitClear();
}

std::int64_t TRLEEncoder::ComputeTriangleCount(std::int64_t count, std::int64_t codes) {
  const std::int64_t perTriangle = codes * (codes + 1) / 2;
  std::int64_t cost = (count / perTriangle) * codes;
  count %= perTriangle;
  if (count > 0) {
    // The smallest n with n(n + 1) >= 2 count.
    auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(count)));
    while (n > 0 && n * (n + 1) >= 2 * count) --n;
    while (n * (n + 1) < 2 * count) ++n;
    cost += n;
  }
  return cost;
}

void TRLEEncoder::MaxOutClear() { FClearThreshold = FMaxRunCodes; }

void TRLEEncoder::ResetOutClear() {
  FClearThreshold = FClearThresholdInit;
  if (FCodesSinceClear >= FClearThreshold) EmitClear();
}

void TRLEEncoder::FlushFromClear(std::int64_t count) {
  MaxOutClear();
  FRunTablePixel = FRunPixel;
  std::int64_t n = 1;
  while (count > 0) {
    if (n == 1) {
      FRunTableMax = 1;
      EmitPlain(FRunPixel);
      --count;
    } else if (count >= n) {
      FRunTableMax = static_cast<int>(n);
      EmitPlain(FBaseCode + static_cast<int>(n) - 2);
      count -= n;
    } else if (count == 1) {
      ++FRunTableMax;
      EmitPlain(FRunPixel);
      count = 0;
    } else {
      ++FRunTableMax;
      EmitPlain(FBaseCode + static_cast<int>(count) - 2);
      count = 0;
    }
    if (FCodesSinceClear == 0) {
      // The table filled up and was cleared mid-run: the rest of the run
      // starts a new triangle, again with the whole table to grow into
      // (a run of millions of pixels would otherwise cost a clear every
      // few codes).
      n = 1;
      MaxOutClear();
    } else {
      ++n;
    }
  }
  ResetOutClear();
}

void TRLEEncoder::FlushClearOrRepeat(std::int64_t count) {
  const std::int64_t withClear = 1 + ComputeTriangleCount(count, FMaxRunCodes);
  if (withClear < count) {
    EmitClear();
    FlushFromClear(count);
  } else {
    for (; count > 0; --count) EmitPlain(FRunPixel);
  }
}

void TRLEEncoder::FlushWithTable(std::int64_t count) {
  std::int64_t repeats = count / FRunTableMax;
  std::int64_t leftover = count % FRunTableMax;
  std::int64_t leftoverCodes = leftover != 0 ? 1 : 0;
  if (FCodesSinceClear + repeats + leftoverCodes > FMaxRunCodes) {
    repeats = FMaxRunCodes - FCodesSinceClear;
    leftover = count - repeats * FRunTableMax;
    leftoverCodes = 1 + ComputeTriangleCount(leftover, FMaxRunCodes);
  }
  if (1 + ComputeTriangleCount(count, FMaxRunCodes) < repeats + leftoverCodes) {
    EmitClear();
    FlushFromClear(count);
    return;
  }
  MaxOutClear();
  const int repeatCode = FBaseCode + FRunTableMax - 2;
  for (; repeats > 0; --repeats) EmitPlain(repeatCode);
  if (leftover != 0) {
    if (FClearFlag)
      FlushFromClear(leftover);
    else if (leftover == 1)
      EmitPlain(FRunPixel);
    else
      EmitPlain(FBaseCode + static_cast<int>(leftover) - 2);
  }
  ResetOutClear();
}

void TRLEEncoder::FlushRun(std::int64_t count) {
  if (count == 1)
    EmitPlain(FRunPixel);
  else if (FClearFlag)
    FlushFromClear(count);
  else if (FRunTableMax >= 2 && FRunTablePixel == FRunPixel)
    FlushWithTable(count);
  else
    FlushClearOrRepeat(count);
}

void TRLEEncoder::DoCompress() {
  FCodeSizeStepInit = FClearCode - 1;
  FClearThresholdInit = FBitsPerPixel > 3 ? FClearCode - 2 : 9;
  FMaxRunCodes = 4095 - FBaseCode;
  EmitClear();
  FRunCount = 0;
  int pixel = 0;
  while (NextPixel(pixel)) {
    if (FRunCount > 0 && pixel == FRunPixel) {
      ++FRunCount;
      continue;
    }
    if (FRunCount > 0) FlushRun(FRunCount);
    FRunPixel = pixel;
    FRunCount = 1;
  }
  if (FRunCount > 0) FlushRun(FRunCount);
  FRunCount = 0;
}
