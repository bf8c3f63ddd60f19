#pragma once
// The interface of the container stream: reader and writer of the program's
// chunked container format ("ORVF" header, "CHNK" chunks, length-prefixed
// sub-chunks and little-endian values).

#include "framework/StreamInt.h"
#include "framework/vcl/Interface.h"

#include <array>
#include <cstdint>
#include <string>

// A chunk header as stored: magic "CHNK", id, length (header included).
struct TChunkHeader {
  std::array<char, 4> Magic{};
  std::int32_t Id = 0;
  std::int32_t Length = 0;
};

// Modes of a container stream.
enum TOrvStreamMode : std::uint8_t {
  omNone = 0,          // no stream underneath
  omCreate = 1,        // write a new container
  omRead = 2,          // read a container
  omReadWrite = 3,     // read and change a container in place
  omEmbedded = 4,      // header-less data inside another container
  omEmbeddedRead = 5,  // reading such data
};

// Kinds of nested streams.
enum TEmbeddedKind : std::int32_t {
  ekHeaderless = 0,     // data without a header of its own, part of the enclosing container
  ekReadContainer = 1,  // a complete container stored inside, for reading
  ekNewContainer = 2,   // a complete new container written inside
};

struct IOrvStream : IInterface {
  BV_GUID(IOrvStream, "{EEA3FF3B-6B26-4D44-8EE7-EB221BAF619A}")
  // nil detaches the stream underneath; otherwise it is wrapped and owned.
  virtual void InitFromInterface(IStream* stream, std::uint8_t mode) = 0;
  virtual void SetFileType(std::int32_t value) = 0;
  virtual void SetFileVersion(std::int32_t value) = 0;
  virtual std::int32_t GetFileType() = 0;
  virtual std::int32_t GetFileVersion() = 0;
  // -1 without a stream; the positioning operations then do nothing.
  virtual std::int64_t GetPosition() = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual void SeekToEnd() = 0;
  virtual void SkipHeader() = 0;
  virtual void Skip(std::int64_t count) = 0;
  virtual bool EndOfStream() = 0;
  // nil when the nested stream cannot be opened.
  virtual IPtr<IOrvStream> OpenEmbeddedStream(std::int32_t kind, bool growable) = 0;
  virtual void CloseEmbeddedStream(IOrvStream* nested) = 0;
  virtual void BeginWriteSubChunk() = 0;
  virtual void EndWriteSubChunk() = 0;
  // Answers the length of the block's data.
  virtual std::int32_t BeginReadSubChunk() = 0;
  virtual void EndReadSubChunk() = 0;
  virtual bool EndOfSubChunk() = 0;
  virtual void BeginReadChunk(TChunkHeader& header) = 0;
  virtual void EndReadChunk() = 0;
  virtual void BeginWriteChunk(std::int32_t id) = 0;
  virtual void EndWriteChunk() = 0;
  virtual bool EndOfChunk() = 0;

  virtual void WriteString(std::string_view value) = 0;
  // UTF-8 in memory, UTF-16LE in the container.
  virtual void WriteWideString(std::string_view value) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteByte(std::uint8_t value) = 0;
  virtual void WriteInteger(std::int32_t value) = 0;
  virtual void WriteInt64(std::int64_t value) = 0;
  virtual void WriteWord(std::uint16_t value) = 0;
  virtual void WriteCardinal(std::uint32_t value) = 0;
  virtual void WriteBuffer(const void* buffer, std::int64_t count) = 0;
  virtual void WriteSingle(float value) = 0;
  virtual void WriteDouble(double value) = 0;
  virtual void WriteExtended(long double value) = 0;
  virtual void WriteFloat64(double value) = 0;
  virtual void WriteClass(const TClass* cls) = 0;

  virtual void ReadString(std::string& value) = 0;
  virtual std::string GetString() = 0;
  virtual void ReadWideString(std::string& value) = 0;
  virtual std::string GetWideString() = 0;
  virtual void ReadByte(std::uint8_t& value) = 0;
  virtual std::uint8_t GetByte() = 0;
  virtual void ReadBoolean(bool& value) = 0;
  virtual bool GetBoolean() = 0;
  virtual void ReadInteger(std::int32_t& value) = 0;
  virtual std::int32_t GetInteger() = 0;
  virtual void ReadInt64(std::int64_t& value) = 0;
  virtual std::int64_t GetInt64() = 0;
  virtual void ReadWord(std::uint16_t& value) = 0;
  virtual std::uint16_t GetWord() = 0;
  virtual void ReadCardinal(std::uint32_t& value) = 0;
  virtual std::uint32_t GetCardinal() = 0;
  virtual void ReadBuffer(void* buffer, std::int64_t count) = 0;
  virtual void ReadSingle(float& value) = 0;
  virtual float GetSingle() = 0;
  virtual void ReadDouble(double& value) = 0;
  virtual double GetDouble() = 0;
  virtual void ReadFloat64(double& value) = 0;
  virtual double GetFloat64() = 0;
  virtual void ReadExtended(long double& value) = 0;
  virtual long double GetExtended() = 0;

  virtual std::string GetErrorText(std::int32_t code) = 0;
  [[noreturn]] virtual void RaiseError(std::int32_t code) = 0;
  virtual std::int64_t GetSize() = 0;
  virtual void SetSize(std::int64_t size) = 0;
  // The stream underneath as IStream (a non-owning wrapper where needed).
  virtual IPtr<IStream> GetStreamInterface() = 0;
};
