#pragma once
// The decoders that picture readers unpack their compressed pixel data with:
// the run-length schemes of several formats, the GIF variant of LZW and the
// zlib stream of PNG and Paint Shop Pro files. A reader makes the decoder its
// file needs, calls Unpack once per row, strip or block, and frees it.
//
// Every decoder is bounded on both sides, whatever the data says: it reads
// no byte beyond the packed size it is given and writes none beyond the
// unpacked size. Damaged run-length or LZW data ends the unpacking early and
// leaves the rest of the target as it was; only the zlib decoder raises.

#include "framework/vcl/Object.h"

#include <cstdint>

struct z_stream_s;

class EGraphicCompression : public Exception {
public:
  using Exception::Exception;
};

class TDecoder : public TObject {
  BV_CLASS(TDecoder, TObject)
public:
  // Unpacks at most packedSize bytes from source into at most unpackedSize
  // units at dest (bytes, or pixels for the Targa decoder). Whether the
  // cursors move is the decoder's: the Targa and CUT decoders leave source
  // after what they consumed, the zlib decoder moves both, the others move
  // neither (their readers know the sizes). Negative sizes count as 0.
  virtual void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
                      std::int64_t unpackedSize) = 0;
  virtual void EndUnpack() {}
  virtual void BeginUnpack() {}
  // Packs pixelCount pixels from source to dest and answers the bytes
  // written. Only the Targa decoder packs; the others write nothing.
  virtual void Pack(const std::uint8_t* source, std::uint8_t* dest, std::int64_t& bytesWritten,
                    std::int64_t pixelCount) = 0;
  virtual void BeginPack() {}
  virtual void EndPack() {}
};

// Targa run-length packets: a header byte with the count in bits 0-6 (less
// one) and bit 7 set for a run of one pixel value, clear for literal pixels.
// Pixels are (depth + 1) / 8 bytes for depths 8, 15, 16, 24 and 32; another
// depth unpacks and packs nothing.
class TTargaRLEDecoder : public TDecoder {
  BV_CLASS(TTargaRLEDecoder, TDecoder)
public:
  explicit TTargaRLEDecoder(int colorDepth);
  int ColorDepth() const { return FColorDepth; }

  // unpackedSize counts pixels. A packet reaching past the last pixel is cut
  // there, and source is left after it.
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  // Literal packets for pixels that differ from their successor, run packets
  // for two or more equal ones, at most 128 pixels a packet. dest needs room
  // for PackedSizeLimit(pixelCount) bytes.
  void Pack(const std::uint8_t* source, std::uint8_t* dest, std::int64_t& bytesWritten,
            std::int64_t pixelCount) override;
  // The most bytes Pack can write for that many pixels: a header for every
  // pixel in the worst case (single pixels between runs of two), so twice
  // the unpacked size is always enough.
  std::int64_t PackedSizeLimit(std::int64_t pixelCount) const;

private:
  int PixelSize() const;

  int FColorDepth;
};

// The run-length scheme of TIFF and Photoshop files (Apple's PackBits).
class TPackbitsRLEDecoder : public TDecoder {
  BV_CLASS(TPackbitsRLEDecoder, TDecoder)
public:
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }
};

class TPCXRLEDecoder : public TDecoder {
  BV_CLASS(TPCXRLEDecoder, TDecoder)
public:
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }
};

// SGI rows of 8- or 16-bit samples, ending at a header with count 0. 16-bit
// headers and samples are big-endian words; samples keep their byte order.
class TSGIRLEDecoder : public TDecoder {
  BV_CLASS(TSGIRLEDecoder, TDecoder)
public:
  explicit TSGIRLEDecoder(int sampleSize);
  int SampleSize() const { return FSampleSize; }

  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }

private:
  int FSampleSize;
};

// Dr. Halo CUT lines: a 16-bit byte count (skipped), packets, a 0 at the end.
// source is left after the end byte.
class TCUTRLEDecoder : public TDecoder {
  BV_CLASS(TCUTRLEDecoder, TDecoder)
public:
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }
};

// Paint Shop Pro run-length channels.
class TPSPRLEDecoder : public TDecoder {
  BV_CLASS(TPSPRLEDecoder, TDecoder)
public:
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }
};

// The LZW of GIF image data: variable-width codes from the least significant
// bit of each byte, 12 bits at most. Codes that the table cannot hold yet and
// the end code end the unpacking. An initial code size outside 1-11 has no
// room in the 4096-entry table and unpacks nothing.
class TGIFLZWDecoder : public TDecoder {
  BV_CLASS(TGIFLZWDecoder, TDecoder)
public:
  explicit TGIFLZWDecoder(int initialCodeSize);
  int InitialCodeSize() const { return FInitialCodeSize; }

  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }

private:
  int FInitialCodeSize;
};

// Wavefront RLA channels.
class TRLADecoder : public TDecoder {
  BV_CLASS(TRLADecoder, TDecoder)
public:
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }
};

// A zlib stream through zlib's inflate, fed piecewise: each Unpack inflates
// what it is given and moves both cursors by what was consumed and produced.
// After the stream's end or an error nothing more is unpacked (LastStatus
// tells which) until the stream is begun again, or at every call when it
// resets itself.
class TLZ77Decoder : public TDecoder {
  BV_CLASS(TLZ77Decoder, TDecoder)
public:
  // flushMode is zlib's flush argument (Z_PARTIAL_FLUSH for PNG); with
  // autoReset every Unpack starts a new stream.
  TLZ77Decoder(int flushMode, bool autoReset);
  ~TLZ77Decoder() override;

  // Both raise EGraphicCompression "LZ77 Dekompressionsfehler." when zlib
  // fails.
  void BeginUnpack() override;
  void EndUnpack() override;
  void Unpack(const std::uint8_t*& source, std::uint8_t*& dest, std::int64_t packedSize,
              std::int64_t unpackedSize) override;
  void Pack(const std::uint8_t*, std::uint8_t*, std::int64_t& bytesWritten, std::int64_t) override {
    bytesWritten = 0;
  }

  // The input bytes not consumed and the output space not filled by the
  // last Unpack.
  std::int64_t AvailableInput() const { return FAvailableInput; }
  std::int64_t AvailableOutput() const { return FAvailableOutput; }
  // zlib's answer to the last inflate: Z_OK (0) while the stream goes on,
  // Z_STREAM_END after its end, negative after an error; Z_BUF_ERROR only says
  // that the last call had nothing to work on.
  int LastStatus() const { return FStatus; }

private:
  z_stream_s* FStream;
  bool FInitialized = false;
  int FFlushMode;
  bool FAutoReset;
  int FStatus = 0;
  std::int64_t FAvailableInput = 0;
  std::int64_t FAvailableOutput = 0;
};
