#pragma once
// How the fuzz targets of stored blocks (thumbnails, wave data, sound tags,
// metadata containers) hand the fuzzer's bytes to a reader. The first byte
// picks how the rest reaches it:
//
//   0  header-less data, as a nested stream holds it (the block ends where
//      the bytes end)
//   1  a whole container; the block is read from its first chunk
//   2  the content of the first chunk of a container made here, with a
//      second chunk behind it, so a count running past the block finds data

#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>

using TFuzzMemory = TOwnedObject<TMemoryStream>;

inline TFuzzMemory FuzzMemoryOf(std::string_view bytes) {
  TFuzzMemory memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  memory->Seek(0, soBeginning);
  return memory;
}

inline std::string_view FuzzContentOf(TMemoryStream* memory) {
  return {static_cast<const char*>(memory->Memory()), static_cast<std::size_t>(memory->GetSize())};
}

// A container whose first chunk holds content and whose second chunk holds filler.
inline std::string FramedInChunk(std::string_view content) {
  TFuzzMemory memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omCreate));
    orv->BeginWriteChunk(1);
    if (!content.empty()) orv->WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
    orv->EndWriteChunk();
    orv->BeginWriteChunk(2);
    const std::string filler(64, '\x7F');
    orv->WriteBuffer(filler.data(), static_cast<std::int64_t>(filler.size()));
    orv->EndWriteChunk();
    orv->Close();
  }
  return std::string(FuzzContentOf(memory.get()));
}

// Runs load(stream) with the stream at the start of the block, framed as the
// first byte says.
template <class Load>
void RunFramed(const std::uint8_t* data, std::size_t size, Load&& load) {
  if (size == 0) return;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto fromContainer = [&](std::string_view bytes) {
    TFuzzMemory memory = FuzzMemoryOf(bytes);
    TOwnedObject<TOrvStream> orv;
    try {
      orv.reset(NewObject<TOrvStream>(memory.get(), omRead));
      if (orv->ChunkCount() < 1) return;
      TChunkHeader header;
      orv->BeginReadChunk(header);
    } catch (const Exception&) {
      return;
    }
    load(*orv);
  };
  switch (data[0] % 3) {
    case 0: {
      TFuzzMemory memory = FuzzMemoryOf(rest);
      TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
      load(*orv);
      break;
    }
    case 1: fromContainer(rest); break;
    default: fromContainer(FramedInChunk(rest)); break;
  }
}

// Writes with save(stream) into a header-less stream and answers the bytes.
template <class Save>
std::string SavedFuzzBytes(Save&& save) {
  TFuzzMemory memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> writer(NewObject<TOrvStream>(memory.get(), omEmbedded));
    save(*writer);
  }
  return std::string(FuzzContentOf(memory.get()));
}

// Reads bytes written by SavedFuzzBytes with load(stream).
template <class Load>
auto LoadFuzzBytes(std::string_view bytes, Load&& load) {
  TFuzzMemory memory = FuzzMemoryOf(bytes);
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  return load(*reader);
}
