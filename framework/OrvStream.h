#pragma once
// The container stream: reads and writes the chunked container format on top
// of any class-library stream. It keeps the header, counts chunks, keeps the
// stacks of open chunks and sub-chunks, patches lengths when a block is
// closed, encodes every value kind and opens nested containers.
//
// Outside bytes are checked before use: a chunk shorter than its header or a
// sub-chunk shorter than its length field, a block longer than the block that
// encloses it or running past the end of the data, and text counts larger
// than the bytes left in the enclosing block are refused with EOrvError, so
// no reader loops, re-reads or allocates from a bad count.
//
// Close() finishes a written container (open blocks, header); it may raise.
// Destruction closes quietly when Close() was not called.

#include "framework/InterfaceImp.h"
#include "framework/OrvStreamInt.h"
#include "framework/vcl/Stream.h"

#include <functional>
#include <vector>

class TBufferedFileStream;
class TPartialStream;

// The code of a container error and its text.
class EOrvError : public Exception {
public:
  explicit EOrvError(std::int32_t code);
  std::int32_t Code() const { return FCode; }

private:
  std::int32_t FCode;
};

constexpr std::int32_t orvNoError = 0;
constexpr std::int32_t orvCannotOpen = -2;
constexpr std::int32_t orvNotFound = -3;
constexpr std::int32_t orvNoOrvFile = -4;
constexpr std::int32_t orvBadChunkHeader = -5;
constexpr std::int32_t orvWrongFormat = -6;
constexpr std::int32_t orvCannotCreate = -7;
constexpr std::int32_t orvReadError = -8;
constexpr std::int32_t orvWriteError = -9;

std::string OrvErrorText(std::int32_t code);

// The 32-byte container header.
struct TOrvHeader {
  static constexpr std::int32_t CurrentVersion = 65538;
  std::array<char, 4> Magic{'O', 'R', 'V', 'F'};
  std::int32_t Size32 = 0;
  std::int32_t Version = CurrentVersion;
  std::int32_t FileType = 0;
  std::int32_t ChunkCount = 0;
  std::int32_t FileVersion = 0;
  std::int64_t Size64 = 0;
};

// An open chunk or sub-chunk: where it starts and its stored length.
struct TChunkItem {
  std::int64_t Start = 0;
  std::int64_t Length = 0;
  std::int64_t End() const { return Start + Length; }
};

struct TOrvChunkItem : TChunkItem {
  TChunkHeader Header;
};

using TChunkStack = std::vector<TChunkItem>;
using TOrvChunkStack = std::vector<TOrvChunkItem>;

class TOrvStream : public TSwitchableReference, public IStreamAccess, public IOrvStream {
  BV_CLASS(TOrvStream, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IStreamAccess, IOrvStream)
public:
  static constexpr std::int32_t HeaderSize = 32;
  static constexpr std::int32_t ChunkHeaderSize = 12;

  // Mode 0, no stream (the factory's form; InitFromInterface follows).
  TOrvStream();
  // Modes 1 and 2/3 write or read the header at once.
  TOrvStream(TStream* stream, std::uint8_t mode);
  ~TOrvStream() override;

  // Takes the stream and the mode; the stream is not owned.
  void Init(TStream* stream, std::uint8_t mode);

  // IStreamAccess
  TStream* GetStream() override { return FStream; }

  // IOrvStream
  void InitFromInterface(IStream* stream, std::uint8_t mode) override;
  void SetFileType(std::int32_t value) override { FHeader.FileType = value; }
  void SetFileVersion(std::int32_t value) override { FHeader.FileVersion = value; }
  std::int32_t GetFileType() override { return FHeader.FileType; }
  std::int32_t GetFileVersion() override { return FHeader.FileVersion; }
  std::int64_t GetPosition() override;
  void Seek(std::int64_t position) override;
  void SeekToEnd() override;
  void SkipHeader() override;
  void Skip(std::int64_t count) override;
  bool EndOfStream() override;
  IPtr<IOrvStream> OpenEmbeddedStream(std::int32_t kind, bool growable) override;
  void CloseEmbeddedStream(IOrvStream* nested) override;
  void BeginWriteSubChunk() override;
  void EndWriteSubChunk() override;
  std::int32_t BeginReadSubChunk() override;
  void EndReadSubChunk() override;
  bool EndOfSubChunk() override;
  void BeginReadChunk(TChunkHeader& header) override;
  void EndReadChunk() override;
  void BeginWriteChunk(std::int32_t id) override;
  void EndWriteChunk() override;
  bool EndOfChunk() override;

  void WriteString(std::string_view value) override;
  void WriteWideString(std::string_view value) override;
  void WriteBoolean(bool value) override { WriteByte(value ? 1 : 0); }
  void WriteByte(std::uint8_t value) override { WriteBuffer(&value, 1); }
  void WriteInteger(std::int32_t value) override;
  void WriteInt64(std::int64_t value) override;
  void WriteWord(std::uint16_t value) override;
  void WriteCardinal(std::uint32_t value) override;
  void WriteBuffer(const void* buffer, std::int64_t count) override;
  void WriteSingle(float value) override;
  void WriteDouble(double value) override;
  void WriteExtended(long double value) override;
  void WriteFloat64(double value) override { WriteDouble(value); }
  void WriteClass(const TClass* cls) override;

  void ReadString(std::string& value) override { value = GetString(); }
  std::string GetString() override;
  void ReadWideString(std::string& value) override { value = GetWideString(); }
  std::string GetWideString() override;
  void ReadByte(std::uint8_t& value) override { value = GetByte(); }
  std::uint8_t GetByte() override;
  void ReadBoolean(bool& value) override { value = GetBoolean(); }
  bool GetBoolean() override { return GetByte() != 0; }
  void ReadInteger(std::int32_t& value) override { value = GetInteger(); }
  std::int32_t GetInteger() override;
  void ReadInt64(std::int64_t& value) override { value = GetInt64(); }
  std::int64_t GetInt64() override;
  void ReadWord(std::uint16_t& value) override { value = GetWord(); }
  std::uint16_t GetWord() override;
  void ReadCardinal(std::uint32_t& value) override { value = GetCardinal(); }
  std::uint32_t GetCardinal() override;
  void ReadBuffer(void* buffer, std::int64_t count) override;
  void ReadSingle(float& value) override { value = GetSingle(); }
  float GetSingle() override;
  void ReadDouble(double& value) override { value = GetDouble(); }
  double GetDouble() override;
  void ReadFloat64(double& value) override { value = GetDouble(); }
  double GetFloat64() override { return GetDouble(); }
  void ReadExtended(long double& value) override { value = GetExtended(); }
  long double GetExtended() override;

  std::string GetErrorText(std::int32_t code) override { return OrvErrorText(code); }
  [[noreturn]] void RaiseError(std::int32_t code) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t size) override;
  IPtr<IStream> GetStreamInterface() override;

  // Class-only operations.
  // The class registered under the stored name; nil for the empty name or an unknown one.
  void ReadClass(const TClass*& cls) { cls = GetClassRef(); }
  const TClass* GetClassRef();
  // Fires OnUnknownChunk for a chunk the reader does not handle.
  void DoUnknownChunk(const TChunkHeader& header);
  // The header's chunk count: the number of chunks a reader may expect.
  std::int32_t ChunkCount() const { return FChunkCounter; }
  std::uint8_t Mode() const { return FMode; }
  const TOrvHeader& Header() const { return FHeader; }
  // Refuses (EOrvError -8) a count of bytes larger than what the block
  // being read still holds; readers check counts before allocating.
  void CheckRemaining(std::int64_t count);
  // The nested stream, of this stream's class; nullptr when it cannot be opened.
  // The caller owns it (CloseEmbedded frees it when asked).
  TOrvStream* OpenEmbedded(std::int32_t kind, bool growable);
  void CloseEmbedded(TOrvStream* nested, bool freeIt);

  // Closes every block still being written (sub-chunks first, innermost
  // first), forgets the blocks being read and, in modes 1 and 3, rewrites the
  // header. Raises when that fails; later calls do nothing.
  virtual void Close();
  bool Closed() const { return FClosed; }

  // Chunk helpers, for writers that frame a top-level chunk themselves the
  // way BeginWriteChunk/EndWriteChunk do: start := WriteChunkPlaceholder(),
  // the data, length := DistanceFrom(start), Seek(start),
  // WriteChunkHeader(id, length), IncChunkCount(), back to the end.
  // Writes "CHNK" with id 0 and length 0 and answers where it starts.
  std::int64_t WriteChunkPlaceholder();
  // Writes "CHNK", the id and the length. A length outside the 32-bit field
  // raises EOrvError (-9): a wrapped length would leave a chunk no reader can step over.
  void WriteChunkHeader(std::int32_t id, std::int64_t length);
  // Reads the 12 bytes of a chunk header as stored; a wrong magic raises
  // EOrvError (-5) and puts the stream back where the header began.
  void ReadChunkHeader(TChunkHeader& header);
  // The current position minus start.
  std::int64_t DistanceFrom(std::int64_t start);
  // Counts one more top-level chunk in the header.
  void IncChunkCount() { ++FChunkCounter; }

  std::function<void(std::int32_t id)> OnBeginWriteChunk;
  std::function<void(std::int32_t id)> OnBeginReadChunk;
  std::function<void(const TChunkHeader& header, TOrvStream* stream)> OnUnknownChunk;

protected:
  void WriteHeader();
  void ReadHeader();
  // The stream is freed with this object.
  void TakeOwnership(TStream* stream);
  // Releases the owned stream now (for classes that must finish it themselves).
  void ReleaseOwnedStream();

private:
  TStream& Stream();
  // Every change of the stream goes through here.
  void SetStream(TStream* stream);
  // The stream's position and size, without a virtual call over a buffered file.
  std::int64_t StreamPosition();
  std::int64_t StreamSize();
  // ReadBuffer and WriteBuffer of the stream for count > 0; a value that
  // the buffered file's block holds is copied without a call.
  void StreamRead(void* buffer, std::int64_t count);
  void StreamWrite(const void* buffer, std::int64_t count);
  // Where the innermost block being read ends (the end of the data when none is open).
  std::int64_t ReadLimit();
  // Refuses a block of this many bytes from start that runs past its enclosure.
  void CheckBlock(std::int64_t start, std::int64_t length);
  template <class T>
  T ReadValue();
  template <class T>
  void WriteValue(T value);

  TStream* FStream = nullptr;
  // FStream when it is a TBufferedFileStream (that very class), else nullptr.
  TBufferedFileStream* FBufferedStream = nullptr;
  bool FOwnsStream = false;
  IPtr<IInterface> FStreamReference;  // keeps a reference-counted stream underneath alive
  TPartialStream* FWindow = nullptr;  // the window of a nested stream
  std::uint8_t FMode = omNone;
  std::int32_t FChunkCounter = 0;
  TOrvHeader FHeader;
  TChunkStack FReadSubChunks;
  TChunkStack FWriteSubChunks;
  TOrvChunkStack FWriteChunks;
  TOrvChunkStack FReadChunks;
  bool FClosed = false;
};
