/*
 * Reads chunks so that the stream ends up at a known place whatever a chunk's reader did, using
 * ends computed from the chunk headers or a separate window on the data.
 */
#include "slideshow/ChunkReading.h"

TOpenChunk::~TOpenChunk() {
  if (!FOpen) return;
  // An exception leaving a destructor during unwinding would end the program.
  try {
    FStream->EndReadChunk();
  } catch (...) {
  }
}

TChunkRest::TChunkRest(TOrvStreamWinTypes* stream, std::int64_t chunkEnd) {
  const std::int64_t position = stream->GetPosition();
  if (chunkEnd < position) throw EOrvError(orvWrongFormat);
  FWindow = IPtr<IPartialStream>(NewObject<TPartialStream>(stream->GetStream(), position, chunkEnd - position, false));
  FData.reset(NewObject<TOrvStreamWinTypes>(static_cast<TPartialStream*>(FWindow.get()), omEmbeddedRead));
  FData->SetFileType(stream->GetFileType());
  FData->SetFileVersion(stream->GetFileVersion());
}

void WalkTopLevelChunks(TOrvStreamWinTypes* stream,
                        const std::function<std::int32_t(const TChunkHeader& header, std::int64_t chunkEnd)>& visit) {
  std::int32_t skip = 0;
  const std::int32_t count = stream->ChunkCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t start = stream->GetPosition();
    TChunkHeader header;
    stream->ReadChunkHeader(header);
    if (header.Length < TOrvStream::ChunkHeaderSize) throw EOrvError(orvWrongFormat);
    stream->CheckRemaining(header.Length - TOrvStream::ChunkHeaderSize);
    const std::int64_t end = start + header.Length;
    // If visit answers 2, the next two chunks still have their headers checked but are not
    // visited.
    if (skip > 0)
      --skip;
    else
      skip = visit(header, end);
    stream->Seek(end);
  }
}
