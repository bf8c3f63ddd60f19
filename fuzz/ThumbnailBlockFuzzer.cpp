// libFuzzer target: a picture thumbnail's stored form (stamp, byte count,
// JPEG bytes) read from a container stream, then decoded. The first byte
// picks how the rest reaches the reader (OrvFraming.h).
//
// A failed read leaves an empty object; a successful one stops behind what
// it read, writes back the same, and its bitmap has the JPEG's size (JPEGs
// of more than kFuzzPixelBudget pixels are not decoded).

#include "fuzz/OrvFraming.h"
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

// The stored bytes of the thumbnail; empty without data.
std::string JpegBytesOf(TPictureThumbnailHelper& thumb) {
  return thumb.HasData() ? std::string(FuzzContentOf(thumb.GetJPEGStream())) : std::string();
}

void CheckLoaded(TPictureThumbnailHelper& thumb, TOrvStream& stream, std::int64_t start) {
  const std::string jpeg = JpegBytesOf(thumb);
  Check(stream.GetPosition() == start + 8 + static_cast<std::int64_t>(jpeg.size()),
        "the reader did not stop behind the block it read");
  Check(!thumb.HasData() || !jpeg.empty(), "data of no bytes");

  // Written again and read back, the object is the same.
  const std::string saved = SavedFuzzBytes(
      [&](TOrvStream& writer) { Check(thumb.SaveToStream(&writer), "a thumbnail read cannot be written"); });
  TOwnedObject<TPictureThumbnailHelper> again(NewObject<TPictureThumbnailHelper>());
  Check(LoadFuzzBytes(saved, [&](TOrvStream& reader) { return again->LoadFromStream(&reader); }),
        "a thumbnail written does not read back");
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunFramed(data, size, [](TOrvStream& stream) { Load(stream); });
  return 0;
}
