#include "slideshow/ChunkReading.h"

TOpenChunk::~TOpenChunk() {
  if (!FOpen) return;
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
