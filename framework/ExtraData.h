#pragma once
// Chunks of a container that the reader did not understand, kept as raw bytes
// with their ids so a document writes them back unchanged, in order.

#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"

#include <vector>

class TExtraDataStream : public TObject {
  BV_CLASS(TExtraDataStream, TObject)
public:
  // Takes ownership of the stream.
  TExtraDataStream(TMemoryStream* stream, std::int32_t id) : Id(id), Stream(stream) {}
  ~TExtraDataStream() override;

  std::int32_t Id;
  TMemoryStream* Stream;  // the chunk's data without its 12-byte header
};

class TExtraData : public TObject {
  BV_CLASS(TExtraData, TObject)
public:
  ~TExtraData() override;

  // Appends an entry that takes ownership of the stream.
  TExtraDataStream* Add(TMemoryStream* stream, std::int32_t id);
  // Keeps the data of the chunk the reader has just begun (the stream stands
  // behind its header); the reader ends the chunk as usual.
  TExtraDataStream* AddChunk(TOrvStream& stream, const TChunkHeader& header);
  TExtraDataStream* Items(int index) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear();

  // Writes every entry as a chunk of its id whose data are the stored bytes.
  void SaveToOrvStream(TOrvStream& stream) const;

private:
  std::vector<TExtraDataStream*> FItems;
};
