// libFuzzer target: a picture thumbnail's stored form (stamp, byte count,
// JPEG bytes) read from a container stream, then decoded. The first byte
// picks how the rest reaches the reader:
//
//   0  header-less data, as a nested stream holds it (the block ends where
//      the bytes end)
//   1  a whole container; the thumbnail is read from its first chunk
//   2  the content of the first chunk of a container made here, with a
//      second chunk behind it, so a count running past the block finds data
//
// A failed read leaves an empty object; a successful one stops behind what
// it read, writes back the same, and its bitmap has the JPEG's size (JPEGs
// of more than kFuzzPixelBudget pixels are not decoded).

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/JpegCodec.h"
#include "pictures/ThumbnailHelper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kTarget = "ThumbnailBlockFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

using TMemory = TOwnedObject<TMemoryStream>;

TMemory MemoryOf(std::string_view bytes) {
  TMemory memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  memory->Seek(0, soBeginning);
  return memory;
}

std::string_view ContentOf(TMemoryStream* memory) {
  return {static_cast<const char*>(memory->Memory()), static_cast<std::size_t>(memory->GetSize())};
}

// A container whose first chunk holds content and whose second chunk holds filler.
std::string FramedInChunk(std::string_view content) {
  TMemory memory(NewObject<TMemoryStream>());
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
  return std::string(ContentOf(memory.get()));
}

// The stored bytes of the thumbnail; empty without data.
std::string JpegBytesOf(TPictureThumbnailHelper& thumb) {
  return thumb.HasData() ? std::string(ContentOf(thumb.GetJPEGStream())) : std::string();
}

void CheckLoaded(TPictureThumbnailHelper& thumb, TOrvStream& stream, std::int64_t start) {
  const std::string jpeg = JpegBytesOf(thumb);
  Check(stream.GetPosition() == start + 8 + static_cast<std::int64_t>(jpeg.size()),
        "the reader did not stop behind the block it read");
  Check(!thumb.HasData() || !jpeg.empty(), "data of no bytes");

  // Written again and read back, the object is the same.
  TMemory memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> writer(NewObject<TOrvStream>(memory.get(), omEmbedded));
    Check(thumb.SaveToStream(writer.get()), "a thumbnail read cannot be written");
  }
  memory->Seek(0, soBeginning);
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  TOwnedObject<TPictureThumbnailHelper> again(NewObject<TPictureThumbnailHelper>());
  Check(again->LoadFromStream(reader.get()), "a thumbnail written does not read back");
  Check(again->GetStamp() == thumb.GetStamp() && JpegBytesOf(*again) == jpeg,
        "a thumbnail written reads back differently");

  std::optional<TJpegHeader> header;
  try {
    header = ReadJpegHeader(jpeg);
  } catch (const Exception&) {
  }
  if (header && std::int64_t(header->Width) * header->Height > kFuzzPixelBudget) return;
  TOwnedObject<TBitmap32Imp> bitmap = thumb.GetBitmap();
  if (!bitmap) return;
  Check(header.has_value(), "a bitmap from bytes whose header does not read");
  Check(bitmap->Width() == header->Width && bitmap->Height() == header->Height,
        "the bitmap has not the JPEG's size");
  Check(thumb.GetJPEGStream()->GetPosition() == 0, "the JPEG bytes are not kept at position 0");
}

void Load(TOrvStream& stream) {
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  const std::int64_t start = stream.GetPosition();
  if (thumb->LoadFromStream(&stream)) {
    CheckLoaded(*thumb, stream, start);
  } else {
    Check(!thumb->HasData() && thumb->GetStamp() == 0, "a failed read left data or a stamp");
  }
}

void LoadFromContainer(std::string_view bytes) {
  TMemory memory = MemoryOf(bytes);
  TOwnedObject<TOrvStream> orv;
  try {
    orv.reset(NewObject<TOrvStream>(memory.get(), omRead));
    if (orv->ChunkCount() < 1) return;
    TChunkHeader header;
    orv->BeginReadChunk(header);
  } catch (const Exception&) {
    return;
  }
  Load(*orv);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      TMemory memory = MemoryOf(rest);
      TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
      Load(*orv);
      break;
    }
    case 1: LoadFromContainer(rest); break;
    default: LoadFromContainer(FramedInChunk(rest)); break;
  }
  return 0;
}
