#pragma once
// The GIF writer's pixel encoders and the streams they write through.
//
// Both encoders produce a standard GIF LZW code stream (variable code size,
// codes packed least significant bit first, in data sub-blocks of at most
// 255 bytes) that any GIF decoder reads:
// - TLZWEncoder builds a real string table in a fixed open-addressing hash;
// - TRLEEncoder only ever emits literals and codes that stand for runs of one
//   pixel value, tracking which table entries a decoder has made for such
//   runs; it needs no table and compresses flat areas well, busy ones badly.
//
//   TOwnedObject<TLZWEncoder> encoder(NewObject<TLZWEncoder>());
//   encoder->Compress(stream, bits, colorCount, pixels, interlaced, height, width);

#include "framework/vcl/Stream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A write-only stream over a target stream. Reading, seeking and (in this
// base) writing raise "Invalid stream operation".
class TGIFStream : public TStream {
  BV_CLASS(TGIFStream, TStream)
public:
  explicit TGIFStream(TStream* target) : FTarget(target) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

protected:
  TStream* FTarget;  // not owned
};

// Cuts what is written into GIF data sub-blocks: a size byte and 1 to 255
// bytes. Full blocks go out as they fill; Flush writes the last, shorter one.
// The block terminator (a size of 0) is the caller's.
class TGIFWriter : public TGIFStream {
  BV_CLASS(TGIFWriter, TGIFStream)
public:
  using TGIFStream::TGIFStream;
  // Bytes still held are dropped: the writer is left unflushed only when
  // encoding failed, and then the data written so far is incomplete anyway.
  ~TGIFWriter() override = default;

  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void WriteByte(std::uint8_t value) {
    FBuffer[++FCount] = value;
    if (FCount == 255) WriteBlock();
  }
  // Writes the bytes still held as one last sub-block.
  void Flush();

private:
  void WriteBlock();

  // FBuffer[0] is the size byte of the sub-block being filled.
  std::array<std::uint8_t, 256> FBuffer{};
  int FCount = 0;
};

extern const char* const SInvalidStream;  // "Invalid stream operation"

class TGIFEncoder : public TObject {
  BV_CLASS(TGIFEncoder, TObject)
public:
  // Writes the minimum code size byte, the coded pixels in sub-blocks and the
  // block terminator. bitsPerPixel is taken between 2 and 8; every pixel must
  // be below colorCount, else GIFException "Color not in color table" is
  // raised (what was written up to then stays in the stream). pixels holds
  // width × height indexes, row by row (nullptr or a size of 0: nothing but
  // the end code); interlaced writes the rows in the four GIF passes.
  void Compress(TStream* stream, int bitsPerPixel, int colorCount, const std::uint8_t* pixels, bool interlaced,
                int height, int width);

  // Problems an encoder works around; none of the two encoders reports any yet.
  std::function<void(const std::string& message)> OnWarning;

protected:
  virtual void EmitCode(int code);
  virtual void EmitClear();
  virtual void DoCompress() = 0;

  // The next pixel of the walk (row order or the interlace passes); false at
  // the end.
  bool NextPixel(int& pixel);

  int FColorCount = 0;
  TStream* FStream = nullptr;
  int FBitsPerPixel = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FInterlace = false;
  const std::uint8_t* FData = nullptr;
  int FInitialBitsPerCode = 0;
  int FBitsPerCode = 0;
  int FMaxCode = 0;
  int FClearCode = 0;
  int FEOFCode = 0;
  int FBaseCode = 0;
  std::uint32_t FOutputBucket = 0;
  int FOutputBits = 0;
  const std::uint8_t* FPixel = nullptr;  // next pixel of the current row
  int FPixelsLeftInRow = 0;
  int FRow = 0;
  int FInterlacePass = 0;
  bool FClearFlag = false;
  TGIFWriter* FWriter = nullptr;  // exists while Compress runs

private:
  // Moves to the next row of the walk; false when there is none.
  bool NextRow();
};

// The hashing LZW compressor. Keys are prefix code × 256 + pixel; the table
// is cleared (a clear code goes out) whenever the next free code would pass
// 4094, so codes never exceed 12 bits and the hash stays about half full.
class TLZWEncoder : public TGIFEncoder {
  BV_CLASS(TLZWEncoder, TGIFEncoder)
public:
  static constexpr int HashSize = 8009;  // a prime
  static constexpr std::uint32_t HashEmpty = 0xFFFFFFFF;
  // One slot: key × 4096 + code.
  using THashTable = std::array<std::uint32_t, HashSize>;

protected:
  void EmitCode(int code) override;
  void EmitClear() override;
  void DoCompress() override;

private:
  void ClearTable();
  // The slot holding key, or the empty slot where it would go.
  int FindSlot(std::uint32_t key) const;

  std::unique_ptr<THashTable> FHashTable;
  int FNextCode = 0;
  int FPrefix = 0;
};

// The run-length compressor: literals and run codes only, every one a code a
// decoder building its table as usual understands. After a clear the codes
// first free code + k − 2 (k = 2, 3, ...) emitted in a row stand for runs of
// 2, 3, ... pixels of the pixel emitted right after the clear.
class TRLEEncoder : public TGIFEncoder {
  BV_CLASS(TRLEEncoder, TGIFEncoder)
protected:
  void EmitClear() override;
  void DoCompress() override;

private:
  void EmitPlain(int code);
  // Runs may be as long as the frame (65535² pixels), hence 64 bits.
  void FlushRun(std::int64_t count);
  void FlushFromClear(std::int64_t count);
  void FlushClearOrRepeat(std::int64_t count);
  void FlushWithTable(std::int64_t count);
  void MaxOutClear();
  void ResetOutClear();
  // The codes a run of count pixels costs when sent from a clear as run
  // codes of 1, 2, 3, ... pixels, starting over after every `codes` codes.
  static std::int64_t ComputeTriangleCount(std::int64_t count, std::int64_t codes);

  int FRunPixel = 0;
  std::int64_t FRunCount = 0;
  int FCodesSinceClear = 0;
  int FCodeSizeStep = 0;
  int FCodeSizeStepInit = 0;
  int FClearThreshold = 0;
  int FClearThresholdInit = 0;
  int FMaxRunCodes = 0;
  int FRunTableMax = 0;
  int FRunTablePixel = 0;
};
