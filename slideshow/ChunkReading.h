#pragma once
// Reading the chunks of stored documents, object lists and undo steps.

#include "framework/OrvStreamWinTypes.h"
#include "framework/PartialStream.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>

// A chunk opened for reading; closed (the stream moved to its end) also when
// reading it raises, so the caller's stream keeps its blocks in order.
class TOpenChunk {
public:
  explicit TOpenChunk(TOrvStream* stream) : FStream(stream) { stream->BeginReadChunk(Header); }
  ~TOpenChunk();
  TOpenChunk(const TOpenChunk&) = delete;
  TOpenChunk& operator=(const TOpenChunk&) = delete;

  void Close() {
    FOpen = false;
    FStream->EndReadChunk();
  }

  TChunkHeader Header;

private:
  TOrvStream* FStream;
  bool FOpen = true;
};

// The rest of a chunk, from the stream's position to chunkEnd, as a read-only
// container of its own with the stream's file type and version. Whatever a
// reader does with blocks in it, or wherever it stops, it cannot read past
// the chunk or disturb the blocks of the stream around it.
class TChunkRest {
public:
  TChunkRest(TOrvStreamWinTypes* stream, std::int64_t chunkEnd);
  TChunkRest(const TChunkRest&) = delete;
  TChunkRest& operator=(const TChunkRest&) = delete;

  TOrvStreamWinTypes* Stream() const { return FData.get(); }

private:
  IPtr<IPartialStream> FWindow;
  TOwnedObject<TOrvStreamWinTypes> FData;
};

// Walks the top-level chunks of a container (document files, presets) from
// the stream's position. Each header is checked against the data left;
// visit(header, chunkEnd) reads a chunk and answers how many of the chunks
// after it it has read already (the chunks a list chunk announces), which the
// walk steps over. After each chunk the stream stands at its end. Damage
// raises EOrvError.
void WalkTopLevelChunks(TOrvStreamWinTypes* stream,
                        const std::function<std::int32_t(const TChunkHeader& header, std::int64_t chunkEnd)>& visit);
